import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ChangeAnalysisData } from '../../services/report';
import { extractSectionBody } from './sections';
import { createSectionRegeneration, DIFFERENCE_DISPLAY_MS, DifferenceDisplay, type SectionRegenerationView } from './sectionRegeneration';

const BASELINE = [
  'CT BRAIN PLAIN',
  '',
  'FINDINGS:',
  'No acute intracranial abnormality.',
  'Ventricles are normal in size.',
  '',
  'IMPRESSION:',
  'Normal study.',
  'No follow-up needed.',
].join('\n');

const analysis = (execution_path: string, affected_sections: string[] = []): ChangeAnalysisData => ({
  execution_path,
  affected_sections,
});

describe('applying a section-by-section regeneration', () => {
  it('a change in IMPRESSION leaves FINDINGS untouched and shows the dropped line at the top of IMPRESSION', () => {
    const views: SectionRegenerationView[] = [];
    const regeneration = createSectionRegeneration(BASELINE, (view) => views.push(view));

    regeneration.handlers.onChangeAnalysis(analysis('surgical', ['IMPRESSION']));
    expect(regeneration.view()).toEqual({ displayed: BASELINE, regenerating: ['IMPRESSION'], added: [], removed: [] });

    regeneration.handlers.onSectionComplete({ section: 'IMPRESSION', content: 'Normal study.\nClinical correlation advised.' });
    const expectedWorking = BASELINE.replace('No follow-up needed.', 'Clinical correlation advised.');
    expect(regeneration.workingText()).toBe(expectedWorking);
    expect(regeneration.view()).toEqual({ displayed: expectedWorking, regenerating: [], added: [], removed: [] });
    expect(views).toHaveLength(2);

    const result = regeneration.finish();
    expect(result.changedSections).toEqual(['IMPRESSION']);
    expect(result.workingText).toBe(expectedWorking);
    expect(result.view).toEqual({
      displayed: BASELINE.replace('Normal study.\nNo follow-up needed.', 'No follow-up needed.\nNormal study.\nClinical correlation advised.'),
      regenerating: [],
      added: ['Clinical correlation advised.'],
      removed: ['No follow-up needed.'],
    });
    for (const text of [result.workingText, result.view.displayed]) {
      expect(extractSectionBody(text, 'FINDINGS')).toEqual(extractSectionBody(BASELINE, 'FINDINGS'));
    }
    expect(views.at(-1)).toEqual(result.view);
  });

  it('unites the differences of several sections and puts each section’s removed lines back in that section', () => {
    const regeneration = createSectionRegeneration(BASELINE);
    regeneration.handlers.onChangeAnalysis(analysis('surgical', ['FINDINGS', 'IMPRESSION']));
    regeneration.handlers.onSectionComplete({ section: 'findings', content: '  Small left frontal contusion.\n\nVentricles are normal in size.' });
    expect(regeneration.view().regenerating).toEqual(['IMPRESSION']);
    regeneration.handlers.onSectionComplete({ section: 'IMPRESSION:', content: 'Left frontal contusion.' });

    const { changedSections, view, workingText } = regeneration.finish();
    expect(changedSections).toEqual(['findings', 'IMPRESSION:']);
    expect(view.removed).toEqual(['No acute intracranial abnormality.', 'Normal study.', 'No follow-up needed.']);
    expect(view.added).toEqual(['Small left frontal contusion.', 'Left frontal contusion.']);
    expect(workingText).toBe(
      ['CT BRAIN PLAIN', '', 'FINDINGS:', '  Small left frontal contusion.', '', 'Ventricles are normal in size.', 'IMPRESSION:', 'Left frontal contusion.'].join('\n'),
    );
    expect(view.displayed).toBe(
      [
        'CT BRAIN PLAIN',
        '',
        'FINDINGS:',
        'No acute intracranial abnormality.',
        '  Small left frontal contusion.',
        '',
        'Ventricles are normal in size.',
        'IMPRESSION:',
        'Normal study.',
        'No follow-up needed.',
        'Left frontal contusion.',
      ].join('\n'),
    );
  });

  it('a section that came back with the same lines changes nothing and the working text is final at once', () => {
    const regeneration = createSectionRegeneration(BASELINE);
    regeneration.handlers.onChangeAnalysis(analysis('surgical', ['IMPRESSION']));
    regeneration.handlers.onSectionComplete({ section: 'IMPRESSION', content: '  Normal study.\n\nNo follow-up needed.  ' });
    const result = regeneration.finish();
    expect(result.changedSections).toEqual([]);
    expect(result.view).toEqual({ displayed: result.workingText, regenerating: [], added: [], removed: [] });
  });

  it('a section sent twice keeps only its latest difference', () => {
    const regeneration = createSectionRegeneration(BASELINE);
    regeneration.handlers.onSectionComplete({ section: 'IMPRESSION', content: 'Something else.' });
    regeneration.handlers.onSectionComplete({ section: 'IMPRESSION', content: 'Normal study.\nNo follow-up needed.' });
    expect(regeneration.finish().changedSections).toEqual([]);
  });

  it('a section missing from the report changes neither text', () => {
    const regeneration = createSectionRegeneration(BASELINE);
    regeneration.handlers.onSectionComplete({ section: 'COMPARISON', content: 'None.' });
    const { view, workingText } = regeneration.finish();
    expect(workingText).toBe(BASELINE);
    expect(view.displayed).toBe(BASELINE);
  });

  it.each([
    { name: 'a full rebuild plan', steps: (r: ReturnType<typeof createSectionRegeneration>) => r.handlers.onChangeAnalysis(analysis('full_rebuild', ['IMPRESSION'])), full: true },
    { name: 'a clean report plan', steps: (r: ReturnType<typeof createSectionRegeneration>) => r.handlers.onChangeAnalysis(analysis('clean_report')), full: true },
    {
      name: 'a redirect after a section plan',
      steps: (r: ReturnType<typeof createSectionRegeneration>) => {
        r.handlers.onChangeAnalysis(analysis('surgical', ['FINDINGS']));
        r.handlers.onFullRebuildRedirect();
      },
      full: true,
    },
    { name: 'a section plan', steps: (r: ReturnType<typeof createSectionRegeneration>) => r.handlers.onChangeAnalysis(analysis('surgical', ['FINDINGS'])), full: false },
    { name: 'no plan at all', steps: () => {}, full: false },
  ])('$name: full rebuild needed is $full', ({ steps, full }) => {
    const regeneration = createSectionRegeneration(BASELINE);
    steps(regeneration);
    expect(regeneration.fullRebuildNeeded()).toBe(full);
    if (full) expect(regeneration.view().regenerating).not.toContain('IMPRESSION');
    expect(regeneration.finish()).toEqual({
      changedSections: [],
      view: { displayed: BASELINE, regenerating: [], added: [], removed: [] },
      workingText: BASELINE,
    });
  });

  it('views are copies the caller cannot use to change the state', () => {
    const regeneration = createSectionRegeneration(BASELINE);
    regeneration.handlers.onChangeAnalysis(analysis('surgical', ['FINDINGS']));
    regeneration.view().regenerating.push('IMPRESSION');
    expect(regeneration.view().regenerating).toEqual(['FINDINGS']);
  });
});

describe('DifferenceDisplay', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it('ends after ten seconds', () => {
    const display = new DifferenceDisplay();
    const onEnd = vi.fn();
    display.show(onEnd);
    expect(display.pending).toBe(true);
    vi.advanceTimersByTime(DIFFERENCE_DISPLAY_MS - 1);
    expect(onEnd).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(onEnd).toHaveBeenCalledTimes(1);
    expect(display.pending).toBe(false);
  });

  it('a new display cancels the pending one', () => {
    const display = new DifferenceDisplay();
    const first = vi.fn();
    const second = vi.fn();
    display.show(first);
    vi.advanceTimersByTime(6_000);
    display.show(second);
    vi.advanceTimersByTime(6_000);
    expect(first).not.toHaveBeenCalled();
    expect(second).not.toHaveBeenCalled();
    vi.advanceTimersByTime(4_000);
    expect(second).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(60_000);
    expect(first).not.toHaveBeenCalled();
  });

  it('cancel stops the pending display and can be called when nothing is pending', () => {
    const display = new DifferenceDisplay();
    const onEnd = vi.fn();
    display.cancel();
    display.show(onEnd, 500);
    display.cancel();
    expect(display.pending).toBe(false);
    vi.advanceTimersByTime(DIFFERENCE_DISPLAY_MS);
    expect(onEnd).not.toHaveBeenCalled();
  });

  it('takes another duration', () => {
    const display = new DifferenceDisplay();
    const onEnd = vi.fn();
    display.show(onEnd, 500);
    vi.advanceTimersByTime(500);
    expect(onEnd).toHaveBeenCalledTimes(1);
  });
});
