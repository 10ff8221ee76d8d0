import { describe, expect, it } from 'vitest';
import { advancedStage, progressLabel, stageOrder } from './stages';

describe('progressLabel', () => {
  it.each([
    [null, 'Extracting details'],
    ['routing', 'Reading dictation'],
    ['context', 'Reading dictation'],
    ['extractor', 'Selecting template'],
    ['macro_match', 'Selecting template'],
    ['report_shell', 'Generating observations'],
    ['pass1', 'Generating observations'],
    ['observations_done', 'Generating impression'],
    ['pass2', 'Generating impression'],
    ['impression_advice', 'Finalizing report'],
    ['controller', 'Finalizing report'],
    ['validation', 'Almost done'],
    ['format_and_store', 'Almost done'],
  ])('stage %s reads "%s"', (stage, label) => {
    expect(progressLabel(stage, false)).toBe(label);
  });

  it('reads "Regenerating report" during a section regeneration whatever the stage', () => {
    expect(progressLabel('format_and_store', true)).toBe('Regenerating report');
    expect(progressLabel(null, true)).toBe('Regenerating report');
  });
});

describe('stageOrder', () => {
  it.each([
    ['stage_a', 1],
    ['hitl_template', 2],
    ['generator', 3],
    ['observations_done', 4],
    ['critic_semantic', 5],
    ['output', 6],
    ['token', null],
    ['', null],
  ])('%s is step %s', (stage, order) => {
    expect(stageOrder(stage)).toBe(order);
  });
});

describe('advancedStage', () => {
  it.each([
    ['first step', null, 'routing', 'routing'],
    ['a later step', 'routing', 'extractor', 'extractor'],
    ['an earlier step is ignored', 'pass2', 'extractor', 'pass2'],
    ['a step of the same order keeps the first', 'report_shell', 'generator', 'report_shell'],
    ['an unknown step is ignored', 'extractor', 'made_up', 'extractor'],
    ['an unknown step before any other', null, 'made_up', null],
  ])('%s', (_name, current, reached, expected) => {
    expect(advancedStage(current, reached)).toBe(expected);
  });
});
