import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Report, ReportVersion } from '../../../core/records/types';
import type { StreamCallbacks } from '../../../services/report';
import { serializeReport } from '../../report/reportDocument';
import { DIFFERENCE_DISPLAY_MS } from '../../report/sectionRegeneration';
import type { ArchiveRow } from '../archiveRow';
import { ReportDetailController, SUMMARY_DELAY_MS, type DetailDeps } from './reportDetailController';

// Reading report text is counted: a long report takes a while to read in the web view.
const textsRead = vi.hoisted(() => [] as string[]);
vi.mock('../../report/reportDocument', async (importOriginal) => {
  const original = await importOriginal<typeof import('../../report/reportDocument')>();
  return {
    ...original,
    parseReportText: (text: string) => {
      textsRead.push(text);
      return original.parseReportText(text);
    },
  };
});

const REPORT = 'FINDINGS:\nLiver normal.\nSpleen normal.\n\nIMPRESSION:\nNo acute findings.';

function version(number: number, text: string, extra: Partial<ReportVersion> = {}): ReportVersion {
  return {
    version_id: 100 + number,
    version_number: number,
    restructure_report: text,
    template_id: 3,
    created_at: '2026-01-0' + number + 'T10:00:00',
    updated_at: '2026-01-0' + number + 'T10:00:00',
    ...extra,
  };
}

function report(latest: ReportVersion): Report {
  return { report_id: 7, title: 'CT Head', transcript: 't', created_at: 'c', updated_at: 'u', latest_version: latest };
}

const row = { id: 7, report_id: 7, title: 'CT Head', study_name: 'CT Head', transcript: 't' } as ArchiveRow;

let latest: ReportVersion;
let older: ReportVersion;
let deps: DetailDeps & {
  reports: { [K in keyof DetailDeps['reports']]: ReturnType<typeof vi.fn> };
  validator: { validateReport: ReturnType<typeof vi.fn> };
  notify: { showSuccess: ReturnType<typeof vi.fn>; showError: ReturnType<typeof vi.fn> };
};
let frames: Array<() => void>;
let log: { error: ReturnType<typeof vi.fn>; warn: ReturnType<typeof vi.fn>; log: ReturnType<typeof vi.fn> };
let controller: ReportDetailController;

const flush = () => vi.advanceTimersByTimeAsync(0);
const text = () => controller.documentText();
const runFrames = () => {
  const pending = frames;
  frames = [];
  pending.forEach((frame) => frame());
};

beforeEach(() => {
  vi.useFakeTimers();
  latest = version(2, REPORT);
  older = version(1, 'FINDINGS:\nOld text.', { template_id: 9 });
  frames = [];
  log = { error: vi.fn(), warn: vi.fn(), log: vi.fn() };
  deps = {
    reports: {
      getReportById: vi.fn(async () => report(latest)),
      getReportVersions: vi.fn(async () => ({ versions: [latest, older], total_versions: 8 })),
      updateReport: vi.fn(async () => report(latest)),
      createNewVersion: vi.fn(async () => version(3, 'x', { version_label: null })),
      surgicalRegenerateStream: vi.fn(async () => 'done'),
      fullRegenerateStream: vi.fn(async () => 'done'),
      regenerateReport: vi.fn(async () => ({ restructure_report: 'FINDINGS:\nRewritten.' })),
    },
    validator: { validateReport: vi.fn(async () => [{ agent_name: 'clash_agent', results: [{}] }]) },
    notify: { showSuccess: vi.fn(), showError: vi.fn() },
    confirm: vi.fn(async () => true),
    copy: vi.fn(async () => true),
    userId: () => 'user-1',
    onSaved: vi.fn(),
    resetDismissed: vi.fn(),
    requestFrame: (callback: () => void) => frames.push(callback),
    cancelFrame: vi.fn(),
    log,
  } as unknown as typeof deps;
  controller = new ReportDetailController(deps);
});

afterEach(() => {
  controller.dispose();
  vi.useRealTimers();
});

async function opened(autoValidate = false) {
  await controller.open(row, { autoValidate });
  await flush();
}

describe('loading', () => {
  it('fetches the report and its last five versions together and shows the latest text', async () => {
    const pending = controller.open(row, { autoValidate: false });
    expect(controller.getState().status).toBe('loading');
    expect(deps.reports.getReportById).toHaveBeenCalledWith(7);
    expect(deps.reports.getReportVersions).toHaveBeenCalledWith(7, 5);
    await pending;
    const state = controller.getState();
    expect(state).toMatchObject({ status: 'ready', currentVersion: 2, templateId: 3, totalVersions: 8, viewedVersionId: null });
    expect(state.versions.map((v) => v.version_number)).toEqual([2, 1]);
    expect(text()).toContain('Spleen normal.');
    expect(controller.unsaved()).toBe(false);
  });

  it('validates once after the first load with a cached answer and no save, not after later loads', async () => {
    await opened(true);
    expect(deps.validator.validateReport).toHaveBeenCalledTimes(1);
    expect(deps.validator.validateReport).toHaveBeenCalledWith({ report_id: 7, prefer_cached: true });
    expect(deps.reports.updateReport).not.toHaveBeenCalled();
    await controller.saveAsNewVersion();
    await flush();
    expect(deps.validator.validateReport).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['a report deleted elsewhere', Object.assign(new Error('Report not found'), { status: 404 }), 'missing'],
    ['any other failure', new Error('Server down'), 'failed'],
  ])('%s shows its own state, a banner and a toast', async (_name, error, status) => {
    deps.reports.getReportById.mockRejectedValue(error);
    await opened();
    expect(controller.getState()).toMatchObject({ status, banner: 'Failed to load report data' });
    expect(deps.notify.showError).toHaveBeenCalledWith(`Failed to load report: ${error.message}`, { title: 'Error' });
    expect(log.error).toHaveBeenCalledWith('Failed to load report data:', error);
  });

  it('drops a late answer for a report that is no longer shown', async () => {
    let answerFirst!: (value: Report) => void;
    deps.reports.getReportById.mockImplementationOnce(() => new Promise((resolve) => (answerFirst = resolve)));
    void controller.open(row, { autoValidate: false });
    latest = version(5, 'FINDINGS:\nSecond report.');
    await controller.open({ ...row, id: 8, report_id: 8 }, { autoValidate: false });
    answerFirst(report(version(2, 'FINDINGS:\nFirst report.')));
    await flush();
    expect(text()).toContain('Second report.');
    expect(controller.getState().currentVersion).toBe(5);
  });
});

describe('saving', () => {
  it('saves in place, marks the text saved, tells the archive and says so', async () => {
    await opened();
    controller.edit([{ type: 'p', children: [{ text: 'Edited.' }] }]);
    expect(controller.unsaved()).toBe(true);
    await controller.save();
    expect(deps.reports.updateReport).toHaveBeenCalledWith(7, { restructure_report: 'Edited.' });
    expect(controller.unsaved()).toBe(false);
    expect(deps.onSaved).toHaveBeenCalledTimes(1);
    expect(deps.notify.showSuccess).toHaveBeenCalledWith('Report saved successfully', { title: 'Saved' });
  });

  it('a failed save keeps the typed text, stays unsaved and says so', async () => {
    await opened();
    controller.edit([{ type: 'p', children: [{ text: 'Edited.' }] }]);
    deps.reports.updateReport.mockRejectedValue(new Error('Network down'));
    await controller.save();
    expect(text()).toBe('Edited.');
    expect(controller.unsaved()).toBe(true);
    expect(controller.getState()).toMatchObject({ saving: false, banner: 'Failed to save report' });
    expect(deps.notify.showError).toHaveBeenCalledWith('Failed to save report: Network down');
    expect(deps.onSaved).not.toHaveBeenCalled();
  });

  it.each([
    [{ version_label: 'Final' }, 'Saved as Final'],
    [{ version_label: null }, 'Saved as Draft 3'],
  ])('saves as a new version (%j) and reloads the list', async (label, message) => {
    await opened();
    deps.reports.createNewVersion.mockResolvedValue(version(3, 'x', label));
    await controller.saveAsNewVersion();
    expect(deps.reports.createNewVersion).toHaveBeenCalledWith(7, { restructure_report: text() });
    expect(deps.reports.getReportVersions).toHaveBeenCalledTimes(2);
    expect(deps.notify.showSuccess).toHaveBeenCalledWith(message, { title: 'Success' });
  });

  it('a failed save as new version shows the banner and the toast', async () => {
    await opened();
    deps.reports.createNewVersion.mockRejectedValue(new Error('nope'));
    await controller.saveAsNewVersion();
    expect(controller.getState().banner).toBe('Failed to save as new version');
    expect(deps.notify.showError).toHaveBeenCalledWith('Failed to save as new version: nope');
  });
});

describe('versions', () => {
  it('views an older version read-only with its template, and goes back to the latest', async () => {
    await opened();
    await controller.viewVersion(101);
    expect(controller.getState()).toMatchObject({ viewedVersionId: 101, templateId: 9 });
    expect(text()).toContain('Old text.');
    expect(controller.unsaved()).toBe(false);
    await controller.backToCurrent();
    expect(controller.getState()).toMatchObject({ viewedVersionId: null, templateId: 3 });
    expect(text()).toContain('Liver normal.');
  });

  it('viewing the current version returns to editing; an unknown one is refused', async () => {
    await opened();
    await controller.viewVersion(101);
    await controller.viewVersion(102);
    expect(controller.getState().viewedVersionId).toBeNull();
    await controller.viewVersion(555);
    expect(deps.notify.showError).toHaveBeenCalledWith('Version not found', { title: 'Error' });
  });

  it('asks before unsaved changes give way to another version', async () => {
    await opened();
    controller.edit([{ type: 'p', children: [{ text: 'Typed.' }] }]);
    vi.mocked(deps.confirm).mockResolvedValueOnce(false);
    await controller.viewVersion(101);
    expect(controller.getState().viewedVersionId).toBeNull();
    expect(text()).toBe('Typed.');
  });

  it('restores a version after asking: a new version with its text', async () => {
    await opened();
    // The server keeps the new version as the latest one, as it answers the reload after it.
    deps.reports.createNewVersion.mockImplementationOnce(async (_id: number, body: { restructure_report: string }) => (latest = version(3, body.restructure_report)));
    await controller.restoreVersion(101);
    expect(deps.confirm).toHaveBeenCalledWith(expect.objectContaining({ title: 'Restore Version?' }));
    expect(deps.reports.createNewVersion).toHaveBeenCalledWith(7, { restructure_report: 'FINDINGS:\nOld text.' });
    expect(text()).toContain('Old text.');
    expect(controller.unsaved()).toBe(false);
    expect(deps.onSaved).toHaveBeenCalled();
    expect(deps.notify.showSuccess).toHaveBeenCalledWith('Version restored successfully', { title: 'Success' });
  });

  it('does not restore when the view closed while the question was open', async () => {
    await opened();
    let answer!: (yes: boolean) => void;
    vi.mocked(deps.confirm).mockReturnValueOnce(new Promise((resolve) => (answer = resolve)));
    const restoring = controller.restoreVersion(101);
    controller.dispose();
    answer(true);
    await restoring;
    expect(deps.reports.createNewVersion).not.toHaveBeenCalled();
    expect(log.log).toHaveBeenCalledWith('Component unmounted, cancelling restore operation');
  });

  it('draws the restored text before the server has stored it, and marks it saved once it has', async () => {
    await opened();
    let stored!: (value: ReportVersion) => void;
    deps.reports.createNewVersion.mockReturnValueOnce(new Promise((resolve) => (stored = resolve)));
    const restoring = controller.restoreVersion(101);
    await flush();
    // The server has not answered: the text is already in the editor, for editing.
    expect(serializeReport(controller.getState().document)).toBe(text());
    expect(text()).toContain('Old text.');
    expect(controller.getState()).toMatchObject({ viewedVersionId: null, saving: true, replacements: 3 });
    expect(deps.notify.showSuccess).not.toHaveBeenCalled();

    latest = version(3, 'FINDINGS:\nOld text.');
    stored(latest);
    await restoring;
    expect(controller.getState()).toMatchObject({ saving: false, currentVersion: 3, unsaved: false });
    expect(controller.unsaved()).toBe(false);
    // The editor was not swapped a second time when the answer came.
    expect(controller.getState().replacements).toBe(3);
    expect(deps.onSaved).toHaveBeenCalledTimes(1);
    expect(deps.notify.showSuccess).toHaveBeenCalledWith('Version restored successfully', { title: 'Success' });
  });

  it("the server's answer names the current version at once; the list is read afterwards without a second swap", async () => {
    await opened();
    let listed!: () => void;
    deps.reports.getReportVersions.mockImplementationOnce(
      () => new Promise((resolve) => (listed = () => resolve({ versions: [latest, older], total_versions: 9 }))),
    );
    deps.reports.createNewVersion.mockImplementationOnce(async () => (latest = version(3, 'FINDINGS:\nOld text.')));
    const restoring = controller.restoreVersion(101);
    await flush();
    // The list has not answered yet: the stored version is already the current one, and said so.
    expect(controller.getState()).toMatchObject({ saving: false, currentVersion: 3, totalVersions: 9, unsaved: false, replacements: 3 });
    expect(deps.notify.showSuccess).toHaveBeenCalledWith('Version restored successfully', { title: 'Success' });
    expect(deps.onSaved).toHaveBeenCalledTimes(1);
    expect(controller.getState().versions.map((v) => v.version_number)).toEqual([2, 1]);

    listed();
    await restoring;
    expect(controller.getState().versions.map((v) => v.version_number)).toEqual([3, 1]);
    expect(controller.getState()).toMatchObject({ currentVersion: 3, totalVersions: 9, unsaved: false, replacements: 3 });
    expect(text()).toContain('Old text.');
  });

  it('a failed restore keeps the restored text unsaved, says so and reads the version list again', async () => {
    await opened();
    deps.reports.createNewVersion.mockRejectedValue(new Error('gone'));
    await controller.restoreVersion(101);
    expect(text()).toContain('Old text.');
    expect(controller.unsaved()).toBe(true);
    expect(controller.getState()).toMatchObject({ saving: false, unsaved: true, viewedVersionId: null, banner: 'Failed to restore version' });
    expect(deps.notify.showError).toHaveBeenCalledWith('Failed to restore version: gone');
    expect(log.error).toHaveBeenCalledWith('Failed to restore version:', expect.any(Error));
    expect(deps.reports.getReportVersions).toHaveBeenCalledTimes(2);
    expect(controller.getState().versions.map((v) => v.version_number)).toEqual([2, 1]);
    expect(deps.onSaved).not.toHaveBeenCalled();
    expect(deps.notify.showSuccess).not.toHaveBeenCalled();

    // Nothing is lost: a save in place stores the restored text.
    deps.reports.updateReport.mockClear();
    await controller.save();
    expect(deps.reports.updateReport).toHaveBeenCalledWith(7, { restructure_report: text() });
    expect(text()).toContain('Old text.');
  });

  it('typing while the restored version is stored stays in the editor and counts as unsaved', async () => {
    await opened();
    let stored!: (value: ReportVersion) => void;
    deps.reports.createNewVersion.mockReturnValueOnce(new Promise((resolve) => (stored = resolve)));
    const restoring = controller.restoreVersion(101);
    await flush();
    controller.edit([
      { type: 'h2', children: [{ text: 'FINDINGS:' }] },
      { type: 'p', children: [{ text: 'Old text. Typed meanwhile.' }] },
    ]);
    latest = version(3, 'FINDINGS:\nOld text.');
    stored(latest);
    await restoring;
    expect(text()).toContain('Typed meanwhile.');
    expect(controller.unsaved()).toBe(true);
    expect(controller.getState().unsaved).toBe(true);
  });

  it('makes the viewed version the newest after asking', async () => {
    await opened();
    await controller.viewVersion(101);
    await controller.editViewedVersion();
    expect(deps.confirm).toHaveBeenLastCalledWith({
      title: 'Create New Version from This?',
      message: 'This will create a new version (v3) from Version 1 and open it for editing. Continue?',
    });
    expect(deps.reports.createNewVersion).toHaveBeenCalledWith(7, { restructure_report: 'FINDINGS:\nOld text.' });
    expect(controller.getState().viewedVersionId).toBeNull();
    expect(deps.notify.showSuccess).toHaveBeenCalledWith('New version created from this version');
  });

  it('a failed version from the viewed one leaves its text to edit, unsaved, and says so', async () => {
    await opened();
    await controller.viewVersion(101);
    deps.reports.createNewVersion.mockRejectedValue(new Error('gone'));
    await controller.editViewedVersion();
    expect(controller.getState()).toMatchObject({ viewedVersionId: null, saving: false, unsaved: true });
    expect(text()).toContain('Old text.');
    expect(deps.notify.showError).toHaveBeenCalledWith('Failed to create new version');
    expect(log.error).toHaveBeenCalledWith('Failed to create version from viewed version:', expect.any(Error));
  });
});

describe('reading report text', () => {
  const reads = (text: string) => textsRead.filter((read) => read === text).length;
  beforeEach(() => {
    textsRead.length = 0;
  });

  it('opening reads the latest text once', async () => {
    await opened();
    expect(reads(REPORT)).toBe(1);
  });

  it('a restore reads the version once, before the answer; the stored version and the saved mark reuse it', async () => {
    await opened();
    latest = version(3, 'FINDINGS:\nOld text.');
    await controller.restoreVersion(101);
    expect(reads('FINDINGS:\nOld text.')).toBe(1);
    expect(controller.unsaved()).toBe(false);
  });

  it('the text saved from the editor and answered back is not read again', async () => {
    await opened();
    controller.edit([{ type: 'p', children: [{ text: 'Edited *with* care.' }] }]);
    const saved = text();
    latest = version(3, saved);
    await controller.saveAsNewVersion();
    await controller.save();
    expect(reads(saved)).toBe(0);
    expect(controller.getState()).toMatchObject({ currentVersion: 3, unsaved: false });
  });
});

describe('typing', () => {
  const typed = (words: string) => [
    { type: 'h2' as const, children: [{ text: 'FINDINGS:' }] },
    { type: 'p' as const, children: [{ text: words }] },
  ];

  it('marks the report unsaved on the first key, then publishes nothing per key until typing pauses', async () => {
    await opened();
    const published = vi.fn();
    controller.subscribe(published);
    controller.edit(typed('Liver'));
    expect(controller.getState()).toMatchObject({ unsaved: true, text: '## FINDINGS:\n\nLiver' });
    expect(published).toHaveBeenCalledTimes(1);

    controller.edit(typed('Liver n'));
    controller.edit(typed('Liver no'));
    controller.edit(typed('Liver normal and spleen'));
    expect(published).toHaveBeenCalledTimes(1);
    // What the editor holds is what actions use, at once.
    expect(text()).toBe('## FINDINGS:\n\nLiver normal and spleen');
    await vi.advanceTimersByTimeAsync(SUMMARY_DELAY_MS - 1);
    expect(published).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(published).toHaveBeenCalledTimes(2);
    expect(controller.getState().text).toBe('## FINDINGS:\n\nLiver normal and spleen');
  });

  it('typing back to the saved text clears the mark once typing pauses', async () => {
    await opened();
    const saved = controller.getState().document;
    controller.edit(typed('Changed'));
    expect(controller.getState().unsaved).toBe(true);
    controller.edit(saved);
    expect(controller.unsaved()).toBe(false);
    await vi.advanceTimersByTimeAsync(SUMMARY_DELAY_MS);
    expect(controller.getState()).toMatchObject({ unsaved: false, text: serializeReport(saved) });
  });

  it('a save right after typing stores the last key, and the pending refresh is dropped when another report opens', async () => {
    await opened();
    controller.edit(typed('Liver'));
    controller.edit(typed('Liver normal.'));
    await controller.save();
    expect(deps.reports.updateReport).toHaveBeenCalledWith(7, { restructure_report: '## FINDINGS:\n\nLiver normal.' });
    expect(controller.getState().unsaved).toBe(false);

    controller.edit(typed('Typed.'));
    controller.edit(typed('Typed again.'));
    await controller.open({ ...row, id: 8, report_id: 8 }, { autoValidate: false });
    await vi.advanceTimersByTimeAsync(SUMMARY_DELAY_MS);
    expect(controller.getState()).toMatchObject({ unsaved: false });
    expect(text()).toContain('Liver normal.');
  });
});

describe('validation', () => {
  it('saves first, forgets dismissed cards, opens the results and keeps them', async () => {
    await opened();
    await controller.validate();
    expect(deps.resetDismissed).toHaveBeenCalled();
    expect(deps.reports.updateReport).toHaveBeenCalledWith(7, { restructure_report: text() });
    expect(deps.validator.validateReport).toHaveBeenCalledWith({ report_id: 7, prefer_cached: false });
    expect(controller.getState()).toMatchObject({ validating: false, resultsOpen: true, results: [{ agent_name: 'clash_agent' }] });
  });

  it('still validates when the save before it fails, and reports a failed validation', async () => {
    await opened();
    deps.reports.updateReport.mockRejectedValue(new Error('save'));
    deps.validator.validateReport.mockRejectedValue(new Error('validator'));
    await controller.validate();
    expect(log.error).toHaveBeenCalledWith('Failed to save before validation:', expect.any(Error));
    expect(controller.getState().banner).toBe('Failed to validate report. Please try again.');
    expect(deps.notify.showError).toHaveBeenCalledWith('Failed to validate report. Please try again.', { title: 'Validation Error' });
  });

  it('is refused while an older version is viewed', async () => {
    await opened();
    await controller.viewVersion(101);
    await controller.validate();
    expect(deps.validator.validateReport).not.toHaveBeenCalled();
  });
});

/** A surgical stream that changes one line of FINDINGS and stores the result. */
function surgicalStream(stored: string | null, content = 'Liver normal.\nSpleen enlarged.') {
  deps.reports.surgicalRegenerateStream.mockImplementation(async (_i: string, _r: number, _u: string, cb: StreamCallbacks) => {
    cb.onChangeAnalysis?.({ execution_path: 'surgical', affected_sections: ['FINDINGS'] });
    cb.onSectionComplete?.({ section: 'FINDINGS', content });
    if (stored) cb.onNodeComplete('format_and_store', { restructure_report: stored });
    cb.onDone({ report_id: 7 });
    return 'done';
  });
}

describe('section regeneration', () => {
  const STORED = 'FINDINGS:\nLiver normal.\nSpleen enlarged.\n\nIMPRESSION:\nNo acute findings.';

  it('shows the changed line and the removed one for 10 s, then the stored text; validates 200 ms after', async () => {
    await opened();
    surgicalStream(STORED);
    await controller.submitInstruction('  spleen is enlarged ');
    expect(deps.reports.surgicalRegenerateStream).toHaveBeenCalledWith('spleen is enlarged', 7, 'user-1', expect.any(Object));
    // The report is saved first with bare header lines, as the server names its sections.
    expect(deps.reports.updateReport).toHaveBeenCalledWith(7, { restructure_report: expect.stringMatching(/^FINDINGS:\n/) });
    const state = controller.getState();
    expect(state).toMatchObject({ differenceShown: true, regenerating: false, history: ['spleen is enlarged'] });
    expect(state.difference?.removed).toEqual(['Spleen normal.']);
    expect(state.difference?.added).toEqual(['Spleen enlarged.']);
    expect(state.difference?.displayed.split('\n').slice(0, 3)).toEqual(['FINDINGS:', 'Spleen normal.', 'Liver normal.']);
    expect(text()).toContain('Spleen normal.');

    await vi.advanceTimersByTimeAsync(200);
    expect(deps.validator.validateReport).toHaveBeenCalledWith({ report_id: 7, prefer_cached: false });
    expect(deps.reports.updateReport).toHaveBeenCalledTimes(1);

    await vi.advanceTimersByTimeAsync(DIFFERENCE_DISPLAY_MS - 200 - 1);
    expect(controller.getState().differenceShown).toBe(true);
    await vi.advanceTimersByTimeAsync(1);
    expect(controller.getState()).toMatchObject({ differenceShown: false, difference: null });
    expect(text()).toContain('Spleen enlarged.');
    expect(controller.unsaved()).toBe(false);
  });

  it('applies the text at once when nothing changed', async () => {
    await opened();
    surgicalStream(null, 'Liver normal.\nSpleen normal.');
    await controller.submitInstruction('no change');
    expect(controller.getState()).toMatchObject({ differenceShown: false, difference: null, surgicalStreaming: false });
  });

  it('an action during the difference display works on the regenerated text', async () => {
    await opened();
    surgicalStream(STORED);
    await controller.submitInstruction('spleen');
    await controller.save();
    expect(deps.reports.updateReport).toHaveBeenLastCalledWith(7, { restructure_report: expect.stringContaining('Spleen enlarged.') });
    expect(controller.getState().differenceShown).toBe(false);
  });

  it('closing the view cancels the pending display', async () => {
    await opened();
    surgicalStream(STORED);
    await controller.submitInstruction('spleen');
    controller.dispose();
    expect(vi.getTimerCount()).toBe(0);
  });

  it('an error in the stream ends the regeneration with a toast', async () => {
    await opened();
    deps.reports.surgicalRegenerateStream.mockImplementation(async (_i: string, _r: number, _u: string, cb: StreamCallbacks) => {
      cb.onChangeAnalysis?.({ execution_path: 'surgical', affected_sections: ['FINDINGS'] });
      cb.onError('Stream timed out');
      return 'timeout';
    });
    await controller.submitInstruction('spleen');
    expect(controller.getState()).toMatchObject({ regenerating: false, surgicalStreaming: false, difference: null });
    expect(deps.notify.showError).toHaveBeenCalledWith('Surgical regeneration failed: Stream timed out');
    expect(text()).toContain('Spleen normal.');
  });

  it('a failed request toasts once', async () => {
    await opened();
    deps.reports.surgicalRegenerateStream.mockImplementation(async (_i: string, _r: number, _u: string, cb: StreamCallbacks) => {
      cb.onError('Request failed');
      throw new Error('Request failed');
    });
    await controller.submitInstruction('spleen');
    expect(deps.notify.showError).toHaveBeenCalledTimes(1);
    expect(controller.getState().regenerating).toBe(false);
  });
});

describe('whole-report regeneration after a full rebuild is noted', () => {
  function rebuildStream() {
    deps.reports.surgicalRegenerateStream.mockImplementation(async (_i: string, _r: number, _u: string, cb: StreamCallbacks) => {
      cb.onChangeAnalysis?.({ execution_path: 'full_rebuild', affected_sections: [] });
      cb.onDone({ report_id: 7 });
      return 'done';
    });
  }

  it('regenerates in one request with the template id, then validates 100 ms later', async () => {
    await opened();
    rebuildStream();
    await controller.submitInstruction('rewrite everything');
    expect(deps.reports.regenerateReport).toHaveBeenCalledWith('rewrite everything', 7, 'user-1', 3);
    expect(text()).toBe(serializeReport([{ type: 'h2', children: [{ text: 'FINDINGS:' }] }, { type: 'p', children: [{ text: 'Rewritten.' }] }]));
    expect(controller.getState()).toMatchObject({ regenerating: false, skeleton: false, differenceShown: false });
    expect(controller.unsaved()).toBe(false);
    await vi.advanceTimersByTimeAsync(100);
    expect(deps.validator.validateReport).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['without the report text', {}],
    ['with an empty report text', { restructure_report: ' ' }],
  ])('a result %s fails and leaves the document as it was', async (_name, answer) => {
    await opened();
    rebuildStream();
    deps.reports.regenerateReport.mockResolvedValue(answer);
    const before = text();
    await controller.submitInstruction('rewrite');
    expect(deps.notify.showError).toHaveBeenCalledWith('Failed to regenerate report: Invalid response: restructure_report not found');
    expect(text()).toBe(before);
    expect(controller.getState()).toMatchObject({
      regenerating: false,
      skeleton: false,
      regenerationError: 'Invalid response: restructure_report not found',
    });
  });

  it('sends -1 when no template is known', async () => {
    latest = version(2, REPORT, { template_id: null });
    await opened();
    rebuildStream();
    await controller.submitInstruction('rewrite');
    expect(deps.reports.regenerateReport).toHaveBeenCalledWith('rewrite', 7, 'user-1', -1);
  });
});

describe('template change', () => {
  const choice = { id: 12, name: 'MRI Brain' };

  it('streams a preview once per frame, never showing the tags block, and ends with the stored text', async () => {
    await opened();
    let cb!: StreamCallbacks;
    let finish!: (ending: string) => void;
    deps.reports.fullRegenerateStream.mockImplementation(
      (_r: number, _u: string, _t: number, callbacks: StreamCallbacks) =>
        new Promise((resolve) => {
          cb = callbacks;
          finish = resolve;
        }),
    );
    const changing = controller.changeTemplate(choice);
    expect(deps.reports.fullRegenerateStream).toHaveBeenCalledWith(7, 'user-1', 12, expect.any(Object));
    expect(controller.getState()).toMatchObject({ skeleton: true, regenerating: true, preview: null });

    cb.onToken?.('generator', 'FINDINGS:\nBrain ');
    expect(controller.getState()).toMatchObject({ skeleton: false, preview: '' });
    cb.onToken?.('generator', 'normal.\n\nDiagnostic_');
    expect(frames).toHaveLength(1);
    runFrames();
    expect(controller.getState().preview).toBe('FINDINGS:\nBrain normal.');
    cb.onToken?.('generator', 'Tags: normal brain');
    runFrames();
    expect(controller.getState().preview).toBe('FINDINGS:\nBrain normal.');

    cb.onNodeComplete('format_and_store', { restructure_report: 'FINDINGS:\nBrain normal.' });
    cb.onDone({ report_id: 7 });
    finish('done');
    await changing;
    await flush();
    expect(controller.getState()).toMatchObject({ templateId: 12, templateName: 'MRI Brain', regenerating: false, preview: null });
    expect(text()).toContain('Brain normal.');
    expect(text()).not.toMatch(/tags/i);
    await vi.advanceTimersByTimeAsync(100);
    expect(deps.validator.validateReport).toHaveBeenCalledTimes(1);
  });

  it('without a stored text in the stream, takes the report’s latest text', async () => {
    await opened();
    deps.reports.fullRegenerateStream.mockImplementation(async (_r: number, _u: string, _t: number, cb: StreamCallbacks) => {
      latest = version(3, 'FINDINGS:\nFetched afterwards.');
      cb.onDone({});
      return 'done';
    });
    await controller.changeTemplate(choice);
    await flush();
    expect(text()).toContain('Fetched afterwards.');
  });

  it('choosing the current template does nothing', async () => {
    await opened();
    await controller.changeTemplate({ id: 3, name: 'Current' });
    expect(deps.reports.fullRegenerateStream).not.toHaveBeenCalled();
    expect(controller.getState().regenerating).toBe(false);
  });

  it('an error toasts and clears the flags', async () => {
    await opened();
    deps.reports.fullRegenerateStream.mockImplementation(async (_r: number, _u: string, _t: number, cb: StreamCallbacks) => {
      cb.onError('boom');
      return 'error';
    });
    await controller.changeTemplate(choice);
    expect(deps.notify.showError).toHaveBeenCalledWith('Failed to regenerate with new template: boom');
    expect(controller.getState()).toMatchObject({ regenerating: false, skeleton: false, templateStreaming: false, templateId: 3 });
  });
});

describe('copy', () => {
  it('reads "Copied!" for 2 s', async () => {
    await opened();
    await controller.copy();
    expect(deps.copy).toHaveBeenCalledWith(text());
    expect(controller.getState().copied).toBe(true);
    await vi.advanceTimersByTimeAsync(2000);
    expect(controller.getState().copied).toBe(false);
  });

  it('a refused write is reported', async () => {
    await opened();
    vi.mocked(deps.copy).mockResolvedValue(false);
    await controller.copy();
    expect(controller.getState().copied).toBe(false);
    expect(deps.notify.showError).toHaveBeenCalledWith('Failed to copy report to clipboard');
  });
});
