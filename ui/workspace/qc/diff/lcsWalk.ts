/**
 * The walk of the word difference over token ids, without paying for a full table on long inputs.
 *
 * The walk is defined over the table L of longest-common-subsequence lengths of the suffixes
 * (L[i][j] for old[i..] and new[j..]): from the start, equal tokens are kept and both advance;
 * otherwise the old token is removed when L[i+1][j] >= L[i][j+1], else the new token is added.
 * Every method below reproduces exactly that walk:
 *
 * - Equal leading tokens are kept by the walk before it reads the table, so they need none.
 * - A common tail S of length k adds exactly k to every L value of the middle, so the middle's
 *   decisions are unchanged. Once one side's middle runs out, the walk meets S on that side; there
 *   L is known without a table (k minus the tokens of S already passed), and the walk becomes a
 *   plain greedy match of S against what is left of the other side.
 * - A small middle gets the whole table in one typed array.
 * - A larger middle that differs in few places gets the table only along a band of diagonals
 *   wide enough to hold every optimal path: the walk stays on an optimal path, where banded
 *   values are exact, and a neighbour off the path may only read lower, which never turns a
 *   decision.
 * - Anything larger is walked by halving: one row of exact values is computed halfway down, the
 *   upper half is walked against it, then the lower half from where the walk crossed. Only a row
 *   per halving level and one small block are held at a time.
 */

export const SAME = 0;
export const REMOVED = 1;
export const ADDED = 2;
export type StepKind = typeof SAME | typeof REMOVED | typeof ADDED;

/** Receives each step: the index is in the old list for kept and removed tokens, else in the new. */
export type Emit = (kind: StepKind, index: number) => void;

export interface DiffLimits {
  /** Most cells for the whole table of the middle. */
  fullCells: number;
  /** Most cells for a band of the table. */
  bandCells: number;
  /** Most cells of a block walked directly while halving. */
  blockCells: number;
}

export const DEFAULT_LIMITS: DiffLimits = {
  fullCells: 1 << 21,
  bandCells: 1 << 22,
  blockCells: 1 << 20,
};

type Table = Uint16Array | Uint32Array;

/** A table type wide enough for LCS values up to `longest`. */
function tableOf(cells: number, longest: number): Table {
  return longest < 0xffff ? new Uint16Array(cells) : new Uint32Array(cells);
}

interface Exit {
  i: number;
  j: number;
}

/** Whole table over a[aFrom..aFrom+m) and b[bFrom..bFrom+n); walks until one side runs out. */
function walkFull(a: Int32Array, b: Int32Array, emit: Emit, aFrom: number, bFrom: number, m: number, n: number): Exit {
  const w = n + 1;
  const L = tableOf((m + 1) * w, Math.min(m, n));
  for (let i = m - 1; i >= 0; i -= 1) {
    const ai = a[aFrom + i];
    const row = i * w;
    const below = row + w;
    for (let j = n - 1; j >= 0; j -= 1) {
      if (ai === b[bFrom + j]) {
        L[row + j] = L[below + j + 1] + 1;
      } else {
        const down = L[below + j];
        const right = L[row + j + 1];
        L[row + j] = down >= right ? down : right;
      }
    }
  }
  let i = 0;
  let j = 0;
  while (i < m && j < n) {
    if (a[aFrom + i] === b[bFrom + j]) {
      emit(SAME, aFrom + i);
      i += 1;
      j += 1;
    } else if (L[(i + 1) * w + j] >= L[i * w + j + 1]) {
      emit(REMOVED, aFrom + i);
      i += 1;
    } else {
      emit(ADDED, bFrom + j);
      j += 1;
    }
  }
  return { i, j };
}

/** The banded table: diagonals k = i - j from kLo to kHi. */
interface Band {
  values: Table;
  kLo: number;
  kHi: number;
  width: number;
}

function bandCells(m: number, kLo: number, kHi: number): number {
  return (m + 1) * (kHi - kLo + 1);
}

function fillBand(a: Int32Array, b: Int32Array, aFrom: number, bFrom: number, m: number, n: number, kLo: number, kHi: number): Band {
  const width = kHi - kLo + 1;
  const values = tableOf((m + 1) * width, Math.min(m, n));
  // Reads one cell; -1 stands for a cell outside the band (or the table).
  const get = (i: number, j: number): number => {
    const k = i - j;
    if (j > n || k < kLo || k > kHi) return -1;
    return values[i * width + j - i + kHi];
  };
  for (let i = m; i >= 0; i -= 1) {
    const jLo = Math.max(0, i - kHi);
    const jHi = Math.min(n, i - kLo);
    const base = i * width - i + kHi;
    for (let j = jHi; j >= jLo; j -= 1) {
      let value = 0;
      if (i < m && j < n) {
        const down = get(i + 1, j);
        const right = get(i, j + 1);
        value = down >= right ? down : right;
        if (a[aFrom + i] === b[bFrom + j]) {
          const diagonal = values[base + width + j] + 1; // (i + 1, j + 1) lies on the same diagonal.
          if (diagonal > value) value = diagonal;
        }
        if (value < 0) value = 0;
      }
      values[base + j] = value;
    }
  }
  return { values, kLo, kHi, width };
}

function bandValue(band: Band, n: number, i: number, j: number): number {
  const k = i - j;
  if (j > n || k < band.kLo || k > band.kHi) return -1;
  return band.values[i * band.width + j - i + band.kHi];
}

/**
 * The banded walk, or null when the band that holds every optimal path would be too large.
 * A first narrow band gives an upper bound on the edit distance; when that bound says optimal
 * paths may leave the band, one wider band that is sure to hold them is filled instead.
 */
function walkBanded(a: Int32Array, b: Int32Array, emit: Emit, aFrom: number, bFrom: number, m: number, n: number, limit: number): Exit | null {
  const delta = m - n;
  const spread = Math.abs(delta);
  const bandFor = (extra: number) => ({ kLo: Math.min(0, delta) - extra, kHi: Math.max(0, delta) + extra });
  let extra = 16;
  let band: Band | null = null;
  for (let attempt = 0; attempt < 2; attempt += 1) {
    const { kLo, kHi } = bandFor(extra);
    if (bandCells(m, kLo, kHi) > limit) return null;
    band = fillBand(a, b, aFrom, bFrom, m, n, kLo, kHi);
    // A path with d insertions and removals in all never strays further than (d - |m - n|) / 2
    // diagonals beyond the two corner diagonals; the band's own best path bounds d from above.
    const distance = m + n - 2 * band.values[kHi];
    const needed = Math.ceil((distance - spread) / 2);
    if (needed <= extra) break;
    extra = needed;
    band = null;
  }
  if (!band) return null;
  let i = 0;
  let j = 0;
  while (i < m && j < n) {
    if (a[aFrom + i] === b[bFrom + j]) {
      emit(SAME, aFrom + i);
      i += 1;
      j += 1;
    } else if (bandValue(band, n, i + 1, j) >= bandValue(band, n, i, j + 1)) {
      emit(REMOVED, aFrom + i);
      i += 1;
    } else {
      emit(ADDED, bFrom + j);
      j += 1;
    }
  }
  return { i, j };
}

/**
 * Computes row `to` of the table from row `from` (> `to`), over the columns c0..n. `bottom`
 * holds row `from`, column c0 at index 0.
 */
function rowAbove(a: Int32Array, b: Int32Array, aFrom: number, bFrom: number, n: number, bottom: Uint32Array, from: number, to: number, c0: number): Uint32Array {
  const w = n - c0 + 1;
  const buffers = [new Uint32Array(w), new Uint32Array(w)];
  let below = bottom;
  let turn = 0;
  for (let i = from - 1; i >= to; i -= 1) {
    const current = buffers[turn];
    const ai = a[aFrom + i];
    current[w - 1] = 0;
    for (let x = w - 2; x >= 0; x -= 1) {
      if (ai === b[bFrom + c0 + x]) {
        current[x] = below[x + 1] + 1;
      } else {
        const down = below[x];
        const right = current[x + 1];
        current[x] = down >= right ? down : right;
      }
    }
    below = current;
    turn ^= 1;
  }
  return below;
}

/**
 * Walks from (r0, c0) until the walk reaches row r1 or column n, knowing row r1 (`bottom`, from
 * column c0 on). Exact table values throughout, so every decision is the walk's own.
 */
function walkHalving(a: Int32Array, b: Int32Array, emit: Emit, aFrom: number, bFrom: number, n: number, r0: number, r1: number, c0: number, bottom: Uint32Array, limit: number): Exit {
  const w = n - c0 + 1;
  if (r1 - r0 <= 1 || (r1 - r0 + 1) * w <= limit) {
    const rows = r1 - r0 + 1;
    const T = new Uint32Array(rows * w);
    T.set(bottom.subarray(0, w), (rows - 1) * w);
    for (let r = rows - 2; r >= 0; r -= 1) {
      const ai = a[aFrom + r0 + r];
      const row = r * w;
      const below = row + w;
      T[row + w - 1] = 0;
      for (let x = w - 2; x >= 0; x -= 1) {
        if (ai === b[bFrom + c0 + x]) {
          T[row + x] = T[below + x + 1] + 1;
        } else {
          const down = T[below + x];
          const right = T[row + x + 1];
          T[row + x] = down >= right ? down : right;
        }
      }
    }
    let i = r0;
    let j = c0;
    while (i < r1 && j < n) {
      if (a[aFrom + i] === b[bFrom + j]) {
        emit(SAME, aFrom + i);
        i += 1;
        j += 1;
      } else if (T[(i + 1 - r0) * w + j - c0] >= T[(i - r0) * w + j + 1 - c0]) {
        emit(REMOVED, aFrom + i);
        i += 1;
      } else {
        emit(ADDED, bFrom + j);
        j += 1;
      }
    }
    return { i, j };
  }
  const mid = (r0 + r1) >> 1;
  const middleRow = rowAbove(a, b, aFrom, bFrom, n, bottom, r1, mid, c0);
  const upper = walkHalving(a, b, emit, aFrom, bFrom, n, r0, mid, c0, middleRow, limit);
  if (upper.i < mid) return upper; // The new side ran out first.
  return walkHalving(a, b, emit, aFrom, bFrom, n, mid, r1, upper.j, bottom.subarray(upper.j - c0), limit);
}

/** Walks the middle a[aFrom..aFrom+m) against b[bFrom..bFrom+n) by the cheapest exact method. */
function walkMiddle(a: Int32Array, b: Int32Array, emit: Emit, aFrom: number, bFrom: number, m: number, n: number, limits: DiffLimits): Exit {
  if (m === 0 || n === 0) return { i: 0, j: 0 };
  if ((m + 1) * (n + 1) <= limits.fullCells) return walkFull(a, b, emit, aFrom, bFrom, m, n);
  const banded = walkBanded(a, b, emit, aFrom, bFrom, m, n, limits.bandCells);
  if (banded) return banded;
  return walkHalving(a, b, emit, aFrom, bFrom, n, 0, m, 0, new Uint32Array(n + 1), limits.blockCells);
}

/** Emits the whole walk of `a` against `b`. */
export function walkTokens(a: Int32Array, b: Int32Array, emit: Emit, limits: DiffLimits = DEFAULT_LIMITS): void {
  const m = a.length;
  const n = b.length;
  let prefix = 0;
  while (prefix < m && prefix < n && a[prefix] === b[prefix]) {
    emit(SAME, prefix);
    prefix += 1;
  }
  let suffix = 0;
  while (suffix < m - prefix && suffix < n - prefix && a[m - 1 - suffix] === b[n - 1 - suffix]) suffix += 1;
  const midOld = m - prefix - suffix;
  const midNew = n - prefix - suffix;
  const exit = walkMiddle(a, b, emit, prefix, prefix, midOld, midNew, limits);
  let i = prefix + exit.i;
  let j = prefix + exit.j;
  // One side's middle ran out: the walk goes on against the common tail as a greedy match.
  const oldRanOut = exit.i === midOld;
  while (i < m && j < n) {
    if (a[i] === b[j]) {
      emit(SAME, i);
      i += 1;
      j += 1;
    } else if (oldRanOut) {
      emit(ADDED, j);
      j += 1;
    } else {
      emit(REMOVED, i);
      i += 1;
    }
  }
  for (; i < m; i += 1) emit(REMOVED, i);
  for (; j < n; j += 1) emit(ADDED, j);
}
