#pragma once
// The largest pictures the program makes: the side of a movie the encoder takes, and the side
// of a still (a GIF or PNG export, a preset's size).
namespace morvel {

inline constexpr int kMaxMovieSide = 8192;
inline constexpr int kMaxStillSide = 16384;

// A movie side as the writer makes it: raised to the next even number, then held to
// 2 … kMaxMovieSide.
int movieSide(int side);
// A still side held to 1 … kMaxStillSide.
int stillSide(int side);

}  // namespace morvel
