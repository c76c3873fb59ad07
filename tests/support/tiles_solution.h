// The shortest run of taps that slides the tiles puzzle's 3 x 3 board back
// into order, found breadth first: each tap names the tile that slides into
// the gap.
#pragma once

#include <array>
#include <map>
#include <queue>
#include <utility>
#include <vector>

namespace vkt_test {

using TilesBoard = std::array<int, 9>;  // the tile number on each square, 0 the gap

inline std::vector<int> TilesSolution(const TilesBoard& from) {
  const TilesBoard goal{1, 2, 3, 4, 5, 6, 7, 8, 0};
  std::map<TilesBoard, std::pair<TilesBoard, int>> came{{from, {from, -1}}};
  std::queue<TilesBoard> open;
  open.push(from);
  while (!open.empty() && !came.count(goal)) {
    const TilesBoard at = open.front();
    open.pop();
    int gap = 0;
    while (at[size_t(gap)] != 0) ++gap;
    for (const int d : {-3, 3, -1, 1}) {
      const int next = gap + d;
      if (next < 0 || next > 8 || ((d == 1 || d == -1) && next / 3 != gap / 3)) continue;
      TilesBoard moved = at;
      std::swap(moved[size_t(gap)], moved[size_t(next)]);
      if (came.count(moved)) continue;
      came[moved] = {at, at[size_t(next)]};
      open.push(moved);
    }
  }
  std::vector<int> taps;
  for (TilesBoard at = goal; came.count(at) && came[at].second != -1; at = came[at].first)
    taps.insert(taps.begin(), came[at].second);
  return taps;
}

}  // namespace vkt_test
