-- TALVORN inside Ardour's headless Lua session, on the dummy audio backend.
-- Run by run-ardour-test as: ardour7-lua talvorn-session.lua <mode> <work folder> [snapshot set|power-on]
--   create  find the plug-in, put it on a MIDI track, compare its parameters with
--           expected-parameters.tsv, set a few of them, save the session; writes set-values.tsv
--   reopen  load the snapshot and compare the plug-in's values with set-values.tsv: the values
--           set before saving, or with "power-on" the ones a new instance starts from
--   play    load the session, set up a plain eighth-note sequence with DAW Sync on, give the
--           session a tempo change, roll the transport in real time and compare the onsets that
--           the probe after TALVORN notes with Ardour's beat grid
-- Each check prints "ok: ..." or "FAIL: ..."; the run fails (exit code 1) when any check does.

io.stdout:setvbuf("line")
local mode, work, snapshot, expect_column = arg[1], arg[2], arg[3], arg[4]
local session_folder = work .. "/session"
local session_name = "talvorn"
local sample_rate = 48000
local failures = 0

local function check(passed, what)
    print((passed and "ok: " or "FAIL: ") .. what)
    if not passed then failures = failures + 1 end
    return passed
end

-- Ends the script the ordinary way, so that Ardour stops its engine and threads itself before
-- the process exits (os.exit would tear the process down under them).
local function finish()
    if Session then close_session() end
    if failures > 0 then error(failures .. " check(s) failed", 0) end
end

local function fatal(what)
    check(false, what)
    finish()
end

local function split_tabs(line)
    local fields = {}
    for field in (line .. "\t"):gmatch("([^\t]*)\t") do fields[#fields + 1] = field end
    return fields
end

local function read_rows(path)
    local rows = {}
    for line in io.lines(path) do
        if line ~= "" then rows[#rows + 1] = split_tabs(line) end
    end
    return rows
end

local function start_engine()
    local backend = AudioEngine:set_backend("None (Dummy)", "", "")
    if backend:isnil() then fatal("the dummy audio backend is there") end
    backend:set_sample_rate(sample_rate)
    backend:set_buffer_size(512)
    if AudioEngine:start(false) ~= 0 then fatal("the dummy audio engine starts") end
end

local function talvorn_insert(track)
    local processor = track:nth_plugin(0)
    if processor:isnil() then fatal("the track holds a plug-in") end
    return processor:to_insert()
end

-- Ardour's own view of the plug-in's parameters: index, name, default and current value
-- (all normalised, as VST3 hosts see them).
local function parameters_of(insert)
    local plugin = insert:plugin(0)
    local list, by_name = {}, {}
    for i = 0, plugin:parameter_count() - 1 do
        local port = plugin:nth_parameter(i, false)
        if plugin:parameter_is_input(port) and plugin:parameter_is_control(port) then
            local _, refs = plugin:get_parameter_descriptor(port, ARDOUR.ParameterDescriptor())
            local descriptor = refs[2]
            local value = ARDOUR.LuaAPI.get_plugin_insert_param(insert, i, false)
            local entry = { index = i, name = descriptor.label, default = descriptor.normal, value = value }
            list[#list + 1] = entry
            by_name[entry.name] = entry
        end
    end
    return list, by_name
end

local function set_by_name(insert, by_name, name, value)
    local entry = by_name[name]
    if not entry then fatal("Ardour shows a parameter \"" .. name .. "\"") end
    if not ARDOUR.LuaAPI.set_plugin_insert_param(insert, entry.index, value) then
        fatal("Ardour sets \"" .. name .. "\" to " .. value)
    end
    return ARDOUR.LuaAPI.get_plugin_insert_param(insert, entry.index, false)
end

local function close_to(a, b) return math.abs(a - b) <= 1e-5 end

-- Values on each parameter's own grid (choice i of n is i / (n - 1)), so that the plug-in
-- stores exactly what was set. They touch several groups of the saved state and its two
-- remapped fields: the scale mode (also kept in an older numbering) and the rhythm clock
-- (stored as its divider).
local saved_settings = {
    { "Filter Cutoff", 0.25 },
    { "Scale", 3 / 7 },                 -- Minor
    { "DAW Sync", 0 },
    { "Master Volume", 0.5 },
    { "SEQ1 Length", 4 / 7 },           -- 5 steps
    { "Rhythm Clock", 2 / 3 },          -- /4
    { "Patch 3 Destination", 7 / 55 },  -- Filter Cutoff
    { "Patch 3 Amount", 0.25 },         -- -0.5
    { "LFO 2 Wave", 1 },                -- Saw Down
    { "VCO2 Follows SEQ1", 1 },
}

local function create()
    local info
    for candidate in ARDOUR.LuaAPI.list_plugins():iter() do
        if candidate.name == "TALVORN" and candidate.type == ARDOUR.PluginType.VST3 then info = candidate end
    end
    if not info then fatal("Ardour's plug-in list holds the VST3 TALVORN") end
    check(info.creator == "QUELDRAVE" and info.category == "Instrument|Synth" and info:is_instrument(),
        "Ardour lists TALVORN by QUELDRAVE as an instrument (" .. info.creator .. ", " .. info.category .. ")")

    if not create_session(session_folder, session_name, sample_rate) then fatal("Ardour creates a session") end
    local tracks = Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
        ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, info, nil, nil, 1, "Synth",
        ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
    if tracks:size() ~= 1 then fatal("Ardour adds a MIDI track holding TALVORN") end
    local insert = talvorn_insert(tracks:front())
    local plugin = insert:plugin(0)
    check(plugin:maker() == "QUELDRAVE" and plugin:name() == "TALVORN",
        "the loaded plug-in is " .. plugin:maker() .. " " .. plugin:name())

    local shown, by_name = parameters_of(insert)
    local expected = read_rows(work .. "/expected-parameters.tsv")
    local mismatches = {}
    for i = 1, math.max(#shown, #expected) do
        local have, want = shown[i], expected[i]
        if not have or not want or have.name ~= want[2] or not close_to(have.default, tonumber(want[3]))
            or not close_to(have.value, tonumber(want[4])) then
            mismatches[#mismatches + 1] = string.format("#%d Ardour %s / host %s", i - 1,
                have and string.format("%q %.6f %.6f", have.name, have.default, have.value) or "none",
                want and string.format("%q %s %s", want[2], want[3], want[4]) or "none")
        end
    end
    check(#mismatches == 0, string.format("Ardour shows %d parameters (the last %q), the host tool %d, with the "
        .. "same names, defaults and power-on values in the same order", #shown,
        shown[#shown] and shown[#shown].name or "", #expected))
    for _, line in ipairs(mismatches) do print("  " .. line) end

    local out = io.open(work .. "/set-values.tsv", "w")
    for _, setting in ipairs(saved_settings) do
        local name, value = setting[1], setting[2]
        local before = by_name[name].value
        local after = set_by_name(insert, by_name, name, value)
        check(close_to(after, value) and not close_to(before, value),
            string.format("Ardour set %s from %.4f to %.4f", name, before, after))
        out:write(string.format("%s\t%.9g\t%.9g\n", name, before, after))
    end
    out:close()
    check(Session:save_state("", false, false, false, false, false) == 0, "Ardour saves the session")
end

local function reopen()
    if not load_session(session_folder, snapshot) then fatal("Ardour reopens snapshot " .. snapshot) end
    local track = Session:route_by_name("Synth")
    if track:isnil() then fatal("the reopened session has the track") end
    local _, by_name = parameters_of(talvorn_insert(track))
    local column = expect_column == "power-on" and 2 or 3
    local wrong = {}
    for _, row in ipairs(read_rows(work .. "/set-values.tsv")) do
        local have = by_name[row[1]] and by_name[row[1]].value
        if not have or not close_to(have, tonumber(row[column])) then
            wrong[#wrong + 1] = string.format("%s is %s, expected %s", row[1], tostring(have), row[column])
        end
    end
    check(#wrong == 0, "snapshot " .. snapshot .. " gives the " .. (column == 2 and "power-on" or "saved")
        .. " values of the parameters set before saving")
    for _, line in ipairs(wrong) do print("  " .. line) end
end

-- One note on every second sixteenth from Rhythm 1 alone, with a short amplifier decay, so that
-- each sequencer step is a burst of sound with silence between.
local eighth_note_patch = {
    { "DAW Sync", 1 }, { "Manual Play", 0 }, { "Rhythm Clock", 0 }, { "Master Volume", 1 },
    { "Filter Cutoff", 0.8 }, { "VCA Attack", 0 }, { "VCA Decay", 0.2 },
}

local function play()
    if not load_session(session_folder, session_name) then fatal("Ardour reopens the session") end
    local track = Session:route_by_name("Synth")
    local insert = talvorn_insert(track)
    local _, by_name = parameters_of(insert)
    for _, setting in ipairs(eighth_note_patch) do set_by_name(insert, by_name, setting[1], setting[2]) end
    for r = 1, 8 do
        set_by_name(insert, by_name, "Rhythm " .. r .. " Division", r == 1 and 1 / 15 or 0)
        set_by_name(insert, by_name, "Rhythm " .. r .. " to SEQ1", r == 1 and 1 or 0)
        set_by_name(insert, by_name, "Rhythm " .. r .. " to SEQ2", 0)
    end

    -- The probe sits right after TALVORN and notes the transport sample of every onset.
    local probe = ARDOUR.LuaAPI.new_luaproc(Session, "TALVORN Onset Probe")
    if probe:isnil() or track:add_processor_by_index(probe, 1, nil, true) ~= 0 then
        fatal("the onset probe goes on the track after TALVORN")
    end
    local shared = probe:to_insert():plugin(0):to_luaproc():shmem()

    -- 150 BPM for two bars, then 96 BPM.
    local writable = Temporal.TempoMap.fetch_writable()
    writable:set_tempo(Temporal.Tempo(150, 150, 4), Temporal.timepos_t(0))
    writable:set_tempo(Temporal.Tempo(96, 96, 4), Temporal.timepos_t.from_ticks(Temporal.ticks_per_beat * 8))
    Temporal.TempoMap.update(writable)
    local map = Temporal.TempoMap.read()
    local early = map:quarters_per_minute_at(Temporal.timepos_t.from_ticks(Temporal.ticks_per_beat * 4))
    local late = map:quarters_per_minute_at(Temporal.timepos_t.from_ticks(Temporal.ticks_per_beat * 12))
    check(close_to(early, 150) and close_to(late, 96),
        string.format("the session's tempo is %g BPM at beat 4 and %g BPM at beat 12", early, late))

    -- With DAW Sync on the sequencer runs only while Ardour's transport rolls: silence first,
    -- then about six seconds of real-time playback from the start.
    local meter = track:peak_meter()
    local function audio_peak_db()
        local streams, peak = meter:input_streams(), -math.huge
        for c = streams:n_midi(), streams:n_total() - 1 do
            peak = math.max(peak, meter:meter_level(c, ARDOUR.MeterType.MeterMaxPeak))
        end
        return peak
    end
    sleep(0.5)
    meter:reset_max()
    sleep(0.5)
    local stopped_db = audio_peak_db()
    local seconds = 6
    Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
    local waited = 0
    while Session:transport_sample() < seconds * sample_rate and waited < 3 * seconds do
        sleep(0.05)
        waited = waited + 0.05
    end
    local rolled_to = Session:transport_sample()
    Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
    sleep(0.3)
    local rolling_db = audio_peak_db()
    check(stopped_db < -90 and rolling_db > -40, string.format(
        "the track meters %.1f dBFS while Ardour's transport is stopped and %.1f dBFS while it rolls",
        stopped_db, rolling_db))
    if not check(rolled_to >= seconds * sample_rate, string.format("Ardour rolled %.2f s in %.2f s",
        rolled_to / sample_rate, waited)) then finish() end

    -- Every eighth note of Ardour's own tempo map must start exactly one burst, within 5 ms.
    local onsets = shared:to_int(2):array()
    local found = {}
    for k = 1, shared:atomic_get_int(0) do
        if onsets[k] <= seconds * sample_rate then found[#found + 1] = onsets[k] end
    end
    local count = #found
    local tolerance = math.floor(0.005 * sample_rate)
    local problems, worst, eighths = {}, 0, 0
    while true do
        local at = map:sample_at_beats(Temporal.Beats.from_double(eighths / 2), sample_rate)
        if at > seconds * sample_rate then break end
        eighths = eighths + 1
        local matched
        for k, onset in ipairs(found) do
            if math.abs(onset - at) <= tolerance then matched = k break end
        end
        if matched then
            worst = math.max(worst, math.abs(found[matched] - at))
            table.remove(found, matched)
        else
            problems[#problems + 1] = string.format("no onset at the eighth note at %.4f s", at / sample_rate)
        end
    end
    for _, onset in ipairs(found) do
        problems[#problems + 1] = string.format("an onset off the beat grid at %.4f s", onset / sample_rate)
    end
    check(#problems == 0, string.format("the %d onsets in the first %d s fall on Ardour's %d eighth notes at "
        .. "150 and 96 BPM (worst %.2f ms off)", count, seconds, eighths, 1000 * worst / sample_rate))
    for _, line in ipairs(problems) do print("  " .. line) end
end

start_engine()
if mode == "create" then
    create()
elseif mode == "reopen" then
    reopen()
elseif mode == "play" then
    play()
else
    fatal("known mode " .. tostring(mode))
end
finish()
