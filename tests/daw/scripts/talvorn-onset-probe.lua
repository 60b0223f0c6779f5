ardour {
    ["type"] = "dsp",
    name = "TALVORN Onset Probe",
    category = "Utility",
    license = "MIT",
    author = "TALVORN",
    description = [[Passes the audio through and notes, while the transport rolls, the transport
sample at which each burst of sound starts after a stretch of silence, and the peak level.]]
}

-- Shared memory: int 0 the number of onsets, float 1 the peak while rolling, ints from 2 the onsets.
local capacity = 256
local threshold = 0.001 -- -60 dBFS: the synth is exactly silent between its envelope bursts
local quiet_needed, quiet

function dsp_ioconfig()
    return { { audio_in = 2, audio_out = 2 } }
end

function dsp_init(rate)
    quiet_needed = math.floor(rate * 0.02)
    quiet = quiet_needed
    local shared = self:shmem()
    shared:allocate(2 + capacity)
    shared:clear()
end

function dsp_run(ins, outs, n_samples)
    for c = 1, #outs do
        if ins[c] ~= outs[c] then ARDOUR.DSP.copy_vector(outs[c], ins[c], n_samples) end
    end
    if not Session:transport_rolling() then
        quiet = quiet_needed
        return
    end
    local shared = self:shmem()
    local count = shared:atomic_get_int(0)
    local onsets = shared:to_int(2):array()
    local peak_slot = shared:to_float(1):array()
    local peak = peak_slot[1]
    local left, right = outs[1]:array(), outs[2]:array()
    local start = Session:transport_sample()
    for i = 1, n_samples do
        local v = math.max(math.abs(left[i]), math.abs(right[i]))
        if v > peak then peak = v end
        if v > threshold then
            if quiet >= quiet_needed and count < capacity then
                onsets[count + 1] = start + i - 1
                count = count + 1
            end
            quiet = 0
        else
            quiet = quiet + 1
        end
    end
    peak_slot[1] = peak
    shared:atomic_set_int(0, count)
end
