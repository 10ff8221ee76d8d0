import { beforeEach, describe, expect, it, vi } from 'vitest';
import { settle, harnessPerTest, version } from './testHarness';

const harness = harnessPerTest();
let h: ReturnType<typeof harness>;
beforeEach(() => {
  h = harness();
});

/** Newest first, as the server lists them. */
const VERSIONS = [version(30, 3, '## Findings\nThird.'), version(20, 2, '## Findings\nSecond.'), version(10, 1, '## Findings\nFirst.')];

async function withVersions() {
  h.set({ currentReport: { report_id: 42 }, reportText: 'FINDINGS\nThird, edited.', undoStack: ['a'], redoStack: ['b'] });
  h.reports.setVersions(VERSIONS);
  await h.generation.fetchVersions();
}

describe('versions', () => {
  it('fetches the newest five and keeps their text', async () => {
    await withVersions();
    expect(h.reports.service.getReportVersions).toHaveBeenCalledWith(42, 5);
    expect(h.state().versions.map((v) => [v.version_id, v.version_number, v.content])).toEqual([
      [30, 3, '## Findings\nThird.'],
      [20, 2, '## Findings\nSecond.'],
      [10, 1, '## Findings\nFirst.'],
    ]);
  });

  it('reads a version without text as empty', async () => {
    h.set({ currentReport: { report_id: 42 } });
    h.reports.setVersions([{ ...version(5, 1, ''), restructure_report: null }]);
    await h.generation.fetchVersions();
    expect(h.state().versions[0].content).toBe('');
  });

  it('logs a failed fetch and keeps the list', async () => {
    await withVersions();
    h.reports.service.getReportVersions.mockRejectedValueOnce(new Error('offline'));
    await h.generation.fetchVersions();
    expect(h.log.error).toHaveBeenCalledWith('Failed to fetch versions:', expect.any(Error));
    expect(h.state().versions).toHaveLength(3);
  });

  it('drops an answer for a report that is no longer on screen', async () => {
    h.set({ currentReport: { report_id: 42 } });
    h.reports.setVersions(VERSIONS);
    const fetching = h.generation.fetchVersions();
    h.set({ currentReport: { report_id: 43 } });
    await fetching;
    expect(h.state().versions).toEqual([]);
  });

  it('shows an older version read-only and the latest again editable, with the edits kept', async () => {
    await withVersions();
    h.generation.selectVersion(10);
    expect(h.state()).toMatchObject({ viewedVersionId: 10, reportText: 'FINDINGS\nFirst.', undoStack: [], redoStack: [] });
    h.generation.selectVersion(20);
    expect(h.state()).toMatchObject({ viewedVersionId: 20, reportText: 'FINDINGS\nSecond.' });

    h.generation.selectVersion(30);
    expect(h.state()).toMatchObject({ viewedVersionId: null, reportText: 'FINDINGS\nThird, edited.' });
  });

  it('back to latest shows the latest version when no edited text was kept', async () => {
    await withVersions();
    h.set({ viewedVersionId: 20, reportText: 'FINDINGS\nSecond.' });
    h.generation.backToLatest();
    expect(h.state()).toMatchObject({ viewedVersionId: null, reportText: 'FINDINGS\nThird.' });
  });

  it('choosing the latest while it is shown changes nothing', async () => {
    await withVersions();
    h.generation.selectVersion(30);
    expect(h.state()).toMatchObject({ viewedVersionId: null, reportText: 'FINDINGS\nThird, edited.', undoStack: ['a'] });
  });

  it('ignores a version choice while generating and an unknown version', async () => {
    await withVersions();
    h.generation.selectVersion(99);
    h.set({ generating: true });
    h.generation.selectVersion(10);
    expect(h.state().viewedVersionId).toBeNull();
  });

  it('runs no post-generation save while an older version is on screen', async () => {
    h.set({ transcript: 'CT head, no bleed' });
    const done = h.generation.generate();
    await settle();
    const stream = h.reports.last('generateReportStream');
    stream.send('report_id', { report_id: 42 });
    stream.node('format_and_store', { restructure_report: 'FINDINGS\nNo bleed.' });
    stream.send('done', { report_id: 42 });
    await done;
    h.set({ versions: VERSIONS.map((v) => ({ version_id: v.version_id, version_number: v.version_number, created_at: v.created_at, content: v.restructure_report ?? '' })) });
    h.generation.selectVersion(10);
    await vi.advanceTimersByTimeAsync(500);
    expect(h.reports.service.updateReport).not.toHaveBeenCalled();
  });
});

describe('validation and templates', () => {
  it('validates the current report and keeps the result groups', async () => {
    h.set({ currentReport: { report_id: 42 } });
    const running = h.generation.validate();
    expect(h.state().validating).toBe(true);
    await running;
    expect(h.deps.validateReport).toHaveBeenCalledWith(42);
    expect(h.state()).toMatchObject({ validating: false, validationResults: [{ agent_name: 'checked 42', results: [] }] });
  });

  it('does nothing without a report id', async () => {
    h.set({ currentReport: { report_id: 0 } });
    await h.generation.validate();
    expect(h.deps.validateReport).not.toHaveBeenCalled();
  });

  it('keeps no result for a report that was replaced while validating', async () => {
    h.set({ currentReport: { report_id: 42 } });
    const running = h.generation.validate();
    h.set({ currentReport: null });
    await running;
    expect(h.state().validationResults).toEqual([]);
  });

  it('loads the template choices for the chip', async () => {
    await h.generation.loadTemplates();
    expect(h.state().templates).toEqual([{ id: 7, name: 'CT Brain' }]);
  });

  it('logs a failed template load', async () => {
    h.deps.loadTemplateChoices.mockRejectedValueOnce(new Error('offline'));
    await h.generation.loadTemplates();
    expect(h.log.error).toHaveBeenCalledWith('Failed to load templates:', expect.any(Error));
    expect(h.state().templates).toEqual([]);
  });
});
