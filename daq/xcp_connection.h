#pragma once
// The XCP transport record that the XCP slave and the CAN input thread share. It is
// constructed and destroyed with the DAQStructure that embeds it; the XCP slave keeps its
// transport state here.
struct XCPConnection {};
