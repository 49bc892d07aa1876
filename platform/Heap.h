/*
 * The heap's free memory handed back to the system. The C library keeps
 * what the program frees for later allocations, each thread's heap for
 * itself, and the device asks it to keep even the top of the heap, which
 * the software rasteriser fills again every frame. A picture decoded on a
 * loading thread lives in that thread's heap: when its screen goes, the
 * memory stays free there, out of reach of the main thread's allocations,
 * for as long as the program runs. ReturnFreedMemory gives back every free
 * page of every thread's heap at once; the pages fault in again only when
 * an allocation reuses them. Call it where a load has just ended, not every
 * frame.
 */
#pragma once

namespace platform {

void ReturnFreedMemory();

} // namespace platform
