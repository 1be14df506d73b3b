// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

// Asks the system to back a large buffer that is about to be written with huge pages. Tens of
// megabytes in 4 KiB pages cost thousands of page faults on first touch, which on some virtual
// machines take longer than the work itself (200 MB: 0.6 s against 0.03 s). Only the whole
// 2 MiB pages inside the buffer are concerned; the buffer stays the allocator's. Nothing happens
// where the system has no such thing.
void AdviseHugePages(const void* data, std::size_t bytes);
