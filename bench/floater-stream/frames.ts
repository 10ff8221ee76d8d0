// Frame accounting for the panel benchmarks. A stretch of work can fall entirely between two
// frame starts (one long main-thread block delays the next frame); counting only the frames that
// start inside the stretch then finds none and hides the long frame. The stretch is therefore
// measured from the last frame that started before it to the first frame that started after it,
// and every gap between successive frame starts in that range counts as one frame's duration.

/**
 * The frame durations covering [from, to]: the gaps between successive frame starts from the last
 * frame that started at or before `from` up to the first frame that started after `to` (the frame
 * that puts on screen what a callback at `to` changed). `starts` must be in ascending order. A
 * stretch with no frame before it begins at the first frame; one with no frame after it ends at the
 * last frame. Fewer than two frames give no durations.
 */
export function frameDurationsCovering(starts: readonly number[], from: number, to: number): number[] {
  if (starts.length < 2 || to < from) return [];
  let first = 0;
  while (first + 1 < starts.length && starts[first + 1] <= from) first += 1;
  let last = first;
  while (last + 1 < starts.length && starts[last] <= to) last += 1;
  const durations: number[] = [];
  for (let i = first + 1; i <= last; i += 1) durations.push(starts[i] - starts[i - 1]);
  return durations;
}
