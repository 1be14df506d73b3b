// SPDX-License-Identifier: MIT
#pragma once

// Standard input, output and error (descriptors 0, 1 and 2) as the program found them at start.
//
// A program started with one of them closed would otherwise see the next file it opens (or an
// event descriptor Qt makes) take that number, and whatever it prints would land there. So the
// first thing each main() does is ReserveStandardStreams(): a closed one is given a descriptor
// of its own that refuses its use (the null device, opened for the other direction), and the
// program remembers that it was closed, to say so when it is asked to write or read it.
namespace StandardStreams {

// Call before anything can open a descriptor.
void Reserve();
// Whether descriptor 0, 1 or 2 was closed when the program started.
bool WasClosed(int fd);

} // namespace StandardStreams
