import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { LATENCY_STORAGE_KEY, dictationLatency, serializeLatencyLog, type LatencyEntry } from '../../dictation/latency';
import { DictationMetricsTracker } from '../../dictation/vendor';
import { ResponsivenessCard } from './ResponsivenessCard';

const now = Date.now();
const ENTRIES: LatencyEntry[] = [
  { id: 'a', at: now - 60_000, start: 'cold', ms: { socketOpen: 620, firstInterim: 1100, firstFinal: 2400, tornDown: 40 } },
  { id: 'b', at: now - 30_000, start: 'warm', ms: { firstInterim: 380, firstFinal: 1900 } },
  { id: 'c', at: now - 10_000, start: 'cold', ms: { socketOpen: 1400, firstInterim: 2100, tornDown: 35 } },
];

const card = () => screen.getByRole('region', { name: 'Responsiveness' });

/** The cells of the table row for a step, after its header cell. */
function rowOf(step: string): string[] {
  const header = within(card()).getByRole('rowheader', { name: new RegExp(step) });
  const row = header.closest('tr')!;
  return within(row)
    .getAllByRole('cell')
    .map((cell) => cell.textContent ?? '');
}

/** What another window does: writes the log, then the browser tells this window. */
function storedByOtherWindow(value: string) {
  localStorage.setItem(LATENCY_STORAGE_KEY, value);
  act(() => {
    window.dispatchEvent(new StorageEvent('storage', { key: LATENCY_STORAGE_KEY, newValue: value }));
  });
}

describe('ResponsivenessCard', () => {
  it('says no dictation was measured yet and cannot clear an empty log', () => {
    render(<ResponsivenessCard />);
    expect(within(card()).getByText('No dictations measured yet')).toBeInTheDocument();
    expect(within(card()).queryByRole('table')).not.toBeInTheDocument();
    expect(within(card()).getByRole('button', { name: 'Clear' })).toBeDisabled();
  });

  it('shows a corrupt stored value as no dictations', () => {
    localStorage.setItem(LATENCY_STORAGE_KEY, '{"version":1,"entries":[{"id":');
    render(<ResponsivenessCard />);
    expect(within(card()).getByText('No dictations measured yet')).toBeInTheDocument();
  });

  it('shows each step with its median and 95th percentile, the last starts and the slow step', () => {
    localStorage.setItem(LATENCY_STORAGE_KEY, serializeLatencyLog(ENTRIES));
    render(<ResponsivenessCard />);

    expect(rowOf('Connecting to the speech service')).toEqual(['620 ms', '1.4 s', '2']);
    expect(rowOf('First words on screen')).toEqual(['1.1 s', '2.1 s', '3']);
    expect(rowOf('First finished phrase')).toEqual(['1.9 s', '2.4 s', '2']);
    expect(rowOf('Stopping dictation')).toEqual(['35 ms', '40 ms', '2']);
    // Never measured: these dictations were not started with the Option keys.
    expect(within(card()).queryByRole('rowheader', { name: /Option keys/ })).not.toBeInTheDocument();

    expect(within(card()).getByRole('list', { name: 'Slow steps' })).toHaveTextContent(
      'Starting dictation took 1.4 s: the speech service was slow to answer',
    );
    expect(within(card()).getByRole('region', { name: 'Last cold start' })).toHaveTextContent('Connected in 1.4 s, first words after 2.1 s');
    expect(within(card()).getByRole('region', { name: 'Last warm start' })).toHaveTextContent('First words after 380 ms');
    expect(within(card()).getByText(/Based on the last 3 dictations/)).toBeInTheDocument();
  });

  it('says all is well when nothing is slow', () => {
    localStorage.setItem(LATENCY_STORAGE_KEY, serializeLatencyLog(ENTRIES.slice(0, 2)));
    render(<ResponsivenessCard />);
    expect(within(card()).getByText('Dictation is responding normally')).toBeInTheDocument();
    expect(within(card()).queryByRole('list', { name: 'Slow steps' })).not.toBeInTheDocument();
    expect(within(card()).getByRole('region', { name: 'Last cold start' })).toHaveTextContent('Connected in 620 ms');
  });

  it('updates while open when the floating panel records a dictation', () => {
    render(<ResponsivenessCard />);
    storedByOtherWindow(serializeLatencyLog(ENTRIES.slice(1, 2)));
    expect(rowOf('First words on screen')).toEqual(['380 ms', '380 ms', '1']);
    expect(within(card()).getByText(/Based on 1 dictation\./)).toBeInTheDocument();
  });

  it('updates when this window records a dictation', () => {
    const tracker = new DictationMetricsTracker({ record: () => undefined, log: () => undefined });
    const off = tracker.subscribe(dictationLatency.observe);
    render(<ResponsivenessCard />);
    act(() => {
      tracker.pressStart();
      dictationLatency.noteStart('warm');
      tracker.stopStart();
    });
    off();
    expect(within(card()).getByRole('region', { name: 'Last warm start' })).toHaveTextContent('No timings measured');
    expect(within(card()).queryByText('No dictations measured yet')).not.toBeInTheDocument();
  });

  it('forgets every figure on Clear, in storage too', () => {
    localStorage.setItem(LATENCY_STORAGE_KEY, serializeLatencyLog(ENTRIES));
    render(<ResponsivenessCard />);
    fireEvent.click(within(card()).getByRole('button', { name: 'Clear' }));
    expect(within(card()).getByText('No dictations measured yet')).toBeInTheDocument();
    expect(localStorage.getItem(LATENCY_STORAGE_KEY)).toBeNull();
  });
});
