#pragma once
// The engine simulator's signal generators and its worker thread.
//
// Each generator builds one engine cycle of a signal into a buffer the caller owns and keeps
// no state. One cycle is two revolutions: with S samples per revolution a pattern holds
// N = 2 x S samples, and a point x degrees before TDC lies at sample E = trunc((360 - x) x S / 360)
// of the first revolution and S + E of the second.
//
// Digital patterns are arrays of u32 words, one per sample; each output line is one bit
// (0 to 31) of every word and a generator sets or clears only its own bit. A bit above 31,
// a null pattern or a count of 0 leaves the pattern untouched. The generators without a
// count argument (Generate_Extra_Gap, Generate_Extra_Tooth) expect a pattern of 2 x S words.
//
// Analogue waveforms are interleaved f64 buffers: sample i of a channel lies at
// col + row x i, and the caller's buffer holds `count` samples of every column. Values are
// clamped to -10 .. +10 where a generator says so. A null buffer leaves it untouched.
//
// Positions that a generator computes outside its cycle (a trigger angle near 360 degrees,
// a gap reaching back past the start of a revolution, very small counts) are wrapped into
// the cycle or dropped: no generator writes outside its buffer. Generate_Encoder and
// Generate_CPS check their edge counts and post a warning box through the event sink (null:
// the logging sink); the others check nothing.
#include <atomic>
#include <cstdint>
#include <thread>

#include "acquisition/acquisition_events.h"
#include "daq/daq_structure.h"

namespace kordal::acquisition {

// One smooth lobe over the 720 crank degrees of a cycle, symmetric about index 82, zero from
// 219 to 665.
inline constexpr uint32_t kLobeTableSize = 720;
const float* simulator_lobe_table();

}  // namespace kordal::acquisition

// ---- Digital patterns ----------------------------------------------------------------

// An encoder clock of P pulses per revolution whose periods start low and end high (falling
// edges on the period boundaries); duty is clamped to 0.1 .. 0.9. Logs "The clock has %u
// downedges per cycle" and warns "The clock does not have the correct number of downedges!"
// unless there are 2 x P.
void Generate_Encoder(uint32_t S, uint32_t P, uint32_t* pattern, uint32_t N, uint32_t bit, float duty,
                      kordal::acquisition::EventSink* events = nullptr);

// A pulse of 2 x (S / 360) samples ending at E: type 1 in both revolutions, 3 in the first
// only, 2 in the second only, any other type none. Logs every falling edge.
void Generate_Trigger(uint32_t S, float x, int32_t type, uint32_t* pattern, uint32_t N, uint32_t bit);

// An n-m missing-tooth wheel whose active edges (falling for 10171, else rising) lie on the
// tooth boundaries aligned with E, the gap of m teeth ending two teeth before E. Warns "The
// signal does not have the correct number of edges" unless there are 2 x (n - m) active edges.
void Generate_CPS(uint32_t S, float x, uint32_t n, uint32_t m, double duty, uint32_t* pattern, uint32_t N, uint32_t bit,
                  int32_t active_edge, uint32_t end_run, kordal::acquisition::EventSink* events = nullptr);

// A further gap of d teeth two teeth before the tooth boundary at or below angle b.
void Generate_Extra_Gap(uint32_t S, int32_t b, uint32_t n, uint32_t d, uint32_t* pattern, uint32_t bit);
// The tooth period before the boundary at or below angle b split into two quarter-period teeth.
void Generate_Extra_Tooth(uint32_t S, int32_t b, uint32_t n, uint32_t* pattern, uint32_t bit);

// Sets the bit over c degrees ending at angle b, with A samples per 360 degrees, wrapping in
// a pattern of `count` words.
void Set_Pulse(uint32_t A, float b, float c, uint32_t* pattern, uint32_t count, uint32_t bit);
// Set_Pulse moved on by d degrees; clear = 1 clears the bit in every word first.
void Generate_Pulse(uint32_t A, float b, float c, uint32_t* pattern, uint32_t count, uint32_t bit, float d,
                    int32_t clear);
// The four camshaft windows (60, 60, 135 and 135 degrees) ending at x, x + 180, x + 360 and
// x + 540, each angle brought back by 720 once it reaches 360.
void Generate_Camshaft(uint32_t A, float x, uint32_t* pattern, uint32_t count, uint32_t bit);

// ---- Analogue waveforms --------------------------------------------------------------

// A variable-reluctance crank sensor of an n-m wheel: one negative sine per tooth aligned with
// E, zero over the gap, times the amplitude (10 with the digital flag 1, else 1.75), raised by
// 0.25 and clamped to +/- 9.5; with the digital flag 1 then digitised to 0.0 and 5.0 with
// hysteresis (above 2.4 high, below 0.4 low).
void Generate_Analogue_CPS(double* buffer, uint32_t col, uint32_t row, uint32_t n, uint32_t m, float speed, float x,
                           uint32_t count, int32_t digital);
// Writes `level` over the m missing teeth of an n-m wheel in both revolutions.
void Generate_Analogue_Gap(double* buffer, uint32_t col, uint32_t row, uint32_t count, float x, uint32_t n, uint32_t m,
                           float level);
// 0 everywhere and 1.0 over the 20 samples before each of Q, 2Q and 4Q (Q = count / 4).
void Generate_Triple_Pulse(double* buffer, uint32_t col, uint32_t row, uint32_t count);
// sin(i / count x 4 pi x f / (speed / 60)); a speed of 0 or less gives 0.
void Generate_Sine(double* buffer, uint32_t col, uint32_t row, uint32_t count, float speed, double f);
// The sine above plus half a sine of frequency g.
void Generate_Dual_Sine(double* buffer, uint32_t col, uint32_t row, uint32_t count, float speed, double f, double g);
// 1.5 from angle a to b in both revolutions, 0 elsewhere.
void Generate_Window_Pulse(double* buffer, float a, float b, uint32_t col, uint32_t row, uint32_t count);
// 1.0 in the windows at 140, 220, 400 and 680 degrees (40, 140, 140, 40 wide) shifted by b.
void Generate_Fixed_Windows(double* buffer, uint32_t col, uint32_t row, uint32_t count, float b);
// 0.01 per crank degree over the cycle of s strokes, clamped.
void Generate_Crank_Angle_Ramp(double* buffer, uint32_t col, uint32_t row, uint32_t count, uint32_t s);
// A pressure of straight rises and falls between 1 and 60 (four strokes: one peak; else two), times 0.1, clamped.
void Generate_Simple_Pressure(double* buffer, uint32_t col, uint32_t row, uint32_t count, float a, uint32_t s);
// The lobe table shifted by a degrees, times 0.1, clamped.
void Generate_Table_Waveform(double* buffer, uint32_t col, uint32_t row, uint32_t count, float a);
// A buffer of 2 x count values (two interleaved columns): when first < count, the values from
// 2 x first to its end become 1.0 (flag 1) or 0.0.
void Fill_Level(uint32_t first, uint32_t count, int32_t flag, double* buffer);

namespace kordal::acquisition {

// The simulator's worker thread (`wxSimulatedEngineThread`). Its body only marks the
// simulator finished (`state_simulator` 4) and posts RunEvent::kSimulatorFinished; its last
// act sets `state_simulator` to 5. The main window sets 1 when it handles the event.
class SimulatedEngineThread {
 public:
  // A null sink means LoggingEventSink; the DAQStructure is required by Entry.
  SimulatedEngineThread(EventSink* main_frame, DAQStructure* daq);
  ~SimulatedEngineThread();
  SimulatedEngineThread(const SimulatedEngineThread&) = delete;
  SimulatedEngineThread& operator=(const SimulatedEngineThread&) = delete;

  // False (logged) when the system refused the thread or it was started before.
  bool Run();
  int32_t Wait();
  int32_t Entry();
  void OnExit();

 private:
  EventSink* events_;
  DAQStructure* daq_;
  std::thread thread_;
};

}  // namespace kordal::acquisition
