import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { EventTracker, editRatio, type UsageEvent } from './eventTracker';

type Sent = { url: string; body: { events?: UsageEvent[] } & Record<string, unknown> };

function tracker(target: Window | null = null) {
  const sent: Sent[] = [];
  let n = 0;
  const t = new EventTracker({
    collectorUrl: () => 'http://collector.test',
    post: (url, body) => sent.push({ url, body: body as Sent['body'] }),
    newId: () => `id-${++n}`,
    target,
  });
  return { t, sent };
}

let current: EventTracker | null = null;
beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  current?.dispose();
  vi.useRealTimers();
});

describe('queue and flushes', () => {
  it('sends a batch of 50 at once and nothing on the next empty tick', () => {
    const { t, sent } = tracker();
    current = t;
    for (let i = 0; i < 49; i++) t.newReportStarted();
    expect(sent).toHaveLength(0);
    t.newReportStarted();
    expect(sent).toHaveLength(1);
    expect(sent[0].url).toBe('http://collector.test/api/v1/events/batch');
    expect(sent[0].body.events).toHaveLength(50);
    vi.advanceTimersByTime(5000);
    expect(sent).toHaveLength(1);
  });

  it('flushes what is queued every 5 seconds', () => {
    const { t, sent } = tracker();
    current = t;
    t.sessionStarted();
    vi.advanceTimersByTime(4999);
    expect(sent).toHaveLength(0);
    vi.advanceTimersByTime(1);
    expect(sent.map((s) => s.body.events?.length)).toEqual([1]);
    expect(t.pending).toBe(0);
  });

  it('flushes when the page is hidden or unloads', () => {
    const { t, sent } = tracker(window);
    current = t;
    t.sessionStarted();
    vi.spyOn(document, 'visibilityState', 'get').mockReturnValue('hidden');
    document.dispatchEvent(new Event('visibilitychange'));
    expect(sent).toHaveLength(1);
    t.newReportStarted();
    window.dispatchEvent(new Event('beforeunload'));
    expect(sent).toHaveLength(2);
  });

  it('loses nothing to a collector that is down: the caller never sees a failure', () => {
    const t = new EventTracker({ collectorUrl: () => 'http://127.0.0.1:9', target: null });
    current = t;
    const fetchSpy = vi.spyOn(globalThis, 'fetch').mockRejectedValue(new TypeError('Failed to fetch'));
    t.sessionStarted();
    expect(() => t.flush()).not.toThrow();
    expect(fetchSpy).toHaveBeenCalledOnce();
    expect(t.pending).toBe(0);
  });
});

describe('records', () => {
  it('builds the record from the payload', () => {
    const { t, sent } = tracker();
    current = t;
    t.setUserId('uid-7');
    t.reportGenerationStarted(0, 'CT Brain');
    t.recordingStarted('');
    t.flush();
    const [started, recording] = sent[0].body.events ?? [];
    expect(started).toMatchObject({
      user_id: 'uid-7',
      report_id: null,
      session_id: 'id-1',
      study_type: 'CT Brain',
      event_type: 'report_generation_started',
      phase: 'generation',
      payload: { report_id: 0, study_type: 'CT Brain' },
      pipeline_version: 'v3',
    });
    expect(new Date(started.timestamp).toISOString()).toBe(started.timestamp);
    expect(recording.study_type).toBeNull();
  });

  it.each([
    [0, 0, undefined, { zero_touch: true, edit_ratio: 0 }],
    [2, 0, 0.25, { zero_touch: false, edit_ratio: 0.25 }],
  ])('report_copied with %i edits and %i regenerations', (edits, regens, ratio, expected) => {
    const { t, sent } = tracker();
    current = t;
    t.reportCopied(5, edits, regens, null, ratio);
    t.flush();
    expect(sent[0].body.events?.[0].payload).toMatchObject({ report_id: 5, edit_count: edits, regen_count: regens, ...expected });
  });

  it.each([
    [-1, 'ai_generate'],
    [0, 'skip'],
    [12, 'suggested'],
  ])('a template answer of %i is recorded as %s', (selected, method) => {
    const { t, sent } = tracker();
    current = t;
    t.templateManuallySelected(3, null, selected, 'X');
    t.flush();
    expect(sent[0].body.events?.[0].payload).toMatchObject({ selection_method: method, original_template_id: null });
  });

  it('posts an edited copy directly, and nothing for an unedited one', () => {
    const { t, sent } = tracker();
    current = t;
    t.manualEdit(9, null, null, 'generated', 'generated', 0);
    expect(sent).toHaveLength(0);
    t.manualEdit(9, 'u1', 'CT', 'generated', 'edited', 1);
    expect(sent[0]).toEqual({
      url: 'http://collector.test/api/v1/events/edit',
      body: { report_id: 9, user_id: 'u1', session_id: 'id-2', study_type: 'CT', previous_text: 'generated', current_text: 'edited', edit_source: 'manual' },
    });
  });

  it('posts a surgical regeneration with its changed sections', () => {
    const { t, sent } = tracker();
    current = t;
    t.reportEdited(4, ['FINDINGS', 'IMPRESSION']);
    expect(sent[0].url).toBe('http://collector.test/api/v1/events');
    expect(sent[0].body).toMatchObject({
      event_type: 'report_edited',
      phase: 'regeneration',
      payload: { edit_source: 'surgical', section_edits: { FINDINGS: 1, IMPRESSION: 1 }, edit_ratio: 0 },
    });
  });

  it.each([
    ['abc', 'abc', 0],
    ['abcd', 'abxd', 0.25],
    ['ab', 'abcd', 0.5],
    ['', 'abc', 0],
  ])('edit ratio of %j and %j is %d', (a, b, expected) => {
    expect(editRatio(a, b)).toBeCloseTo(expected);
  });
});
