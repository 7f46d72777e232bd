// The wave device as a module of its own, loaded the first time a popup plays a sound, so
// that the multimedia libraries (and the sound server's client library behind them) cost the
// program's start nothing.
#include "wavedevice.h"

extern "C" __attribute__((visibility("default"))) platform::SoundDevice* miretona_make_wave_device()
{
    return new platform::WaveDevice;
}
