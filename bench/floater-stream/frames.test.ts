// Run from e2e/: node --import tsx --test ../bench/floater-stream/frames.test.ts
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { frameDurationsCovering } from './frames.ts';

const cases: { name: string; starts: number[]; from: number; to: number; want: number[] }[] = [
  {
    // The whole stretch falls between two frames: the long frame that spans it is the one counted.
    name: 'a stretch inside one long frame',
    starts: [0, 16, 32, 140, 156],
    from: 40,
    to: 120,
    want: [108],
  },
  {
    name: 'frames inside the stretch, plus the one before it and the one that shows its end',
    starts: [0, 16, 32, 48, 64, 80],
    from: 20,
    to: 48,
    want: [16, 16, 16],
  },
  {
    // A change noted at a frame's own start is drawn by that frame: the frame after it ends the stretch.
    name: 'the end on a frame start',
    starts: [0, 16, 120, 136],
    from: 16,
    to: 120,
    want: [104, 16],
  },
  {
    name: 'no frame before the stretch begins',
    starts: [50, 66, 82],
    from: 10,
    to: 60,
    want: [16],
  },
  {
    name: 'no frame after the stretch ends',
    starts: [0, 16, 32],
    from: 5,
    to: 100,
    want: [16, 16],
  },
  { name: 'a single frame', starts: [10], from: 0, to: 20, want: [] },
  { name: 'a stretch that ends before it begins', starts: [0, 16, 32], from: 20, to: 10, want: [] },
];

for (const c of cases) {
  test(c.name, () => {
    assert.deepEqual(frameDurationsCovering(c.starts, c.from, c.to), c.want);
  });
}

test('the durations add up to the span from the frame before the stretch to the frame after it', () => {
  const starts = [0, 17, 33, 50, 170, 186, 203, 219];
  const durations = frameDurationsCovering(starts, 40, 180);
  assert.equal(
    durations.reduce((sum, d) => sum + d, 0),
    186 - 33,
  );
});
