// Reads of the simulated NI-DAQmx driver as the crank-angle acquisition makes them: one cycle
// of pressure channels per read, sampled on an encoder. "engine_x" is simulated engine seconds
// per second of work: above 1 the simulator keeps up with the engine in a real-time run.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <string>
#include <vector>

#define NIDAQMX_API_NO_PROTOTYPES
#include "platform/nidaqmx/nidaqmx_api.h"
#include "platform/nidaqmx/nisim_control.h"
#include "tests/support/build_paths.h"

namespace {

using namespace kordal::nisim;

struct Driver {
  DAQmxCreateTask_fn create = nullptr;
  DAQmxCreateAIVoltageChan_fn channel = nullptr;
  DAQmxCfgSampClkTiming_fn clock = nullptr;
  DAQmxCfgInputBuffer_fn buffer = nullptr;
  DAQmxReadAnalogF64_fn read = nullptr;
  DAQmxClearTask_fn clear = nullptr;
};

bool Load(Driver* d, Control** control) {
  void* h = dlopen(NISIM_DAQMX_PATH, RTLD_NOW | RTLD_LOCAL);
  std::string error;
  *control = LoadControl(NISIM_CORE_PATH, &error);
  if (!h || !*control) return false;
  d->create = reinterpret_cast<DAQmxCreateTask_fn>(dlsym(h, "DAQmxCreateTask"));
  d->channel = reinterpret_cast<DAQmxCreateAIVoltageChan_fn>(dlsym(h, "DAQmxCreateAIVoltageChan"));
  d->clock = reinterpret_cast<DAQmxCfgSampClkTiming_fn>(dlsym(h, "DAQmxCfgSampClkTiming"));
  d->buffer = reinterpret_cast<DAQmxCfgInputBuffer_fn>(dlsym(h, "DAQmxCfgInputBuffer"));
  d->read = reinterpret_cast<DAQmxReadAnalogF64_fn>(dlsym(h, "DAQmxReadAnalogF64"));
  d->clear = reinterpret_cast<DAQmxClearTask_fn>(dlsym(h, "DAQmxClearTask"));
  return d->create && d->channel && d->clock && d->buffer && d->read && d->clear;
}

// args: channels, encoder pulses per revolution, engine speed (rpm)
void BM_ReadCycles(benchmark::State& state) {
  Driver d;
  Control* ctl = nullptr;
  if (!Load(&d, &ctl)) {
    state.SkipWithError("simulated driver not loaded");
    return;
  }
  const auto channels = static_cast<uint32_t>(state.range(0));
  const auto pulses = static_cast<uint32_t>(state.range(1));
  const double rpm = static_cast<double>(state.range(2));
  ctl->Reset();
  ctl->SetCallLogCapacity(1024);
  ctl->AddDevice(PresetPcie6351("Dev1", 1));
  DigitalSignalSpec encoder;
  encoder.kind = DigitalKind::kEncoder;
  encoder.pulses = pulses;
  ctl->WireDigital("/Dev1/PFI0", encoder);
  for (uint32_t c = 0; c < channels; ++c) {
    AnalogSignalSpec p;
    p.kind = AnalogKind::kPressure;
    p.pressure.tdc = 180.0 * c;
    p.slope = 20.0;
    ctl->WireAnalog("Dev1/ai" + std::to_string(c), p);
  }
  ctl->SetEngineSpeed(rpm);
  TaskHandle task = nullptr;
  d.create("KordalRT_daq_0", &task);
  d.channel(task, ("Dev1/ai0:" + std::to_string(channels - 1)).c_str(), "", DAQmx_Val_RSE, -10, 10, DAQmx_Val_Volts,
            nullptr);
  const uint32_t per_cycle = 2 * pulses;
  d.clock(task, "/Dev1/PFI0", 1e7, DAQmx_Val_Falling, DAQmx_Val_ContSamps, per_cycle);
  d.buffer(task, 10 * per_cycle);
  std::vector<double> values(static_cast<size_t>(channels) * per_cycle);
  const double start = ctl->Now();
  for (auto _ : state) {
    int32 read = 0;
    d.read(task, static_cast<int32>(per_cycle), 10.0, DAQmx_Val_GroupByScanNumber, values.data(),
           static_cast<uInt32>(values.size()), &read, nullptr);
    benchmark::DoNotOptimize(values.data());
  }
  state.counters["engine_x"] = benchmark::Counter(ctl->Now() - start, benchmark::Counter::kIsRate);
  state.counters["values"] =
      benchmark::Counter(static_cast<double>(values.size()) * state.iterations(), benchmark::Counter::kIsRate);
  d.clear(task);
}
BENCHMARK(BM_ReadCycles)->Args({16, 7200, 20000})->Args({4, 720, 3000})->Unit(benchmark::kMillisecond);

}  // namespace
