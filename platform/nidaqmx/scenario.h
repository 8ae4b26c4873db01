#pragma once
// Scenario files of the simulated drivers: one command per line, run against a Control.
//
// A line is a command word followed by positional words and key=value pairs; words with
// blanks are written in double quotes; '#' starts a comment; numbers are read in the "C"
// form whatever the locale (integers also as 0x...). Unknown commands or keys and bad
// numbers stop the run with a message naming the line; the lines before stay applied.
//
//   reset
//   time virtual [auto=1] | time real [scale=1]
//   advance <seconds>
//   driver version=21.3.0
//   device name=Dev1 [preset="PCIe-6351"] [chassis=cDAQ1] [serial=0x01A2B3C4] [type="PCIe-6351"]
//          [category=15858] [number=29073] [simulated=0] [bus=13612] [ai=16] [ai_rate=1e6]
//          [simultaneous=0] [ranges=-10:10,-5:5] [termcfg=7] [ao=2] [ports=8,8,8]
//          [port_clock=1,0,0] [port_change=1,1,1] [di_rate=1e7] [ctr=4] [internal_ctr=0]
//          [ci_size=32] [ci_timebase=1e8] [master_timebase=1e8] [pfi=16] [dma=0] [caltemp=25]
//          [selftest=0] [leds=0] [switches=0] [experts=nipie] [listed=1] [present=1]
//   engine [angle=0] [rpm=0]                  angle at time 0, speed from now
//   speed rpm=3000 [ramp=0]                   a step, or a ramp over ramp seconds, from now
//   profile 1:3000,2:4500                     speed knots time:rpm (absolute times) from now
//   wire <terminal> encoder pulses=720 [duty=0.5]
//   wire <terminal> trigger [angle=0] [mode=1] [width=2]
//   wire <terminal> wheel teeth=60 missing=2 [angle=0] [duty=0.5] [edge=falling|rising]
//   wire <terminal> camshaft [angle=0]
//   wire <terminal> windows [period=720] list=start:width,...
//   wire <terminal> square frequency=100 [duty=0.5]
//   wire <terminal> level value=1
//   wire <channel> constant value=2.5
//   wire <channel> pressure [tdc=0] [cr=10] [n=1.32] [intake=1] [exhaust=1] [rod=3.5] [firing=1]
//          [ratio=2.5] [soc=-10] [duration=50] [a=5] [m=2] [evo=140]
//   wire <channel> vr teeth=60 missing=2 [angle=0] [amplitude=1.75] [level=0.25] [clamp=9.5]
//   wire <channel> sine frequency=50 [amplitude=1] [level=0] [phase=0]
//   wire <channel> anglesine [order=1] [amplitude=1] [level=0] [phase=0]
//   wire <channel> table values=v0,v1,... [shift=0]
//   wire <channel> ifile path=<file> [channel=0] [shift=0]    (through the waveform loader)
//   wire <channel> digital <digital kind and its keys> [low=0] [high=5]
//          analogue channels also take slope= and offset= (volts = (value - offset) / slope)
//   unwire <terminal>
//   fault status=-200279 [function=*] [device=] [task=] [nth=1] [count=1]
//   unplug <device> [listed=1] | replug <device>
//   switch <chassis> [index=0] pressed=1 | press <chassis> [index=0] seconds=0.3
#include <string>
#include <string_view>

#include "platform/nidaqmx/nisim_control.h"

namespace kordal::nisim {

// Runs the lines of a scenario; 0, or -1 with a message "line N: ..." in *error.
int RunScenario(Control& control, std::string_view text, const WaveformLoader& loader, std::string* error);

}  // namespace kordal::nisim
