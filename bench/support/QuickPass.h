#pragma once
// Whether this run is the quick pass (tools/bench.sh --quick asks for under half a second a
// case). Benchmarks whose real input takes minutes measure a shorter one there, so that the
// quick pass stays quick; the ratio compares ours and the peer on the same input either way.
namespace benchpeer {

bool quickPass();

}  // namespace benchpeer
