import { describe, expect, it } from 'vitest';
import { renderDiffHtml } from './diffHtml';

describe('renderDiffHtml', () => {
  it.each([
    {
      name: 'a header line is a section header holding the trimmed line',
      text: '  FINDINGS:  ',
      regenerating: [],
      expected: '<div class="report-section-header">FINDINGS:</div>',
    },
    {
      name: 'a header of a section being regenerated pulses, matched without case or colon',
      text: 'IMPRESSION:',
      regenerating: ['impression'],
      expected: '<div class="report-section-header regenerating-section-header">IMPRESSION:</div>',
    },
    {
      name: 'a header is escaped',
      text: 'HEAD & NECK',
      regenerating: [],
      expected: '<div class="report-section-header">HEAD &amp; NECK</div>',
    },
    { name: 'an empty line holds a line break', text: '   ', regenerating: [], expected: '<div><br></div>' },
    {
      name: 'body text is escaped and double-asterisk runs are bold',
      text: 'Size <5 mm & **stable** vs **prior**',
      regenerating: [],
      expected: '<div>Size &lt;5 mm &amp; <strong>stable</strong> vs <strong>prior</strong></div>',
    },
    {
      name: 'markup in the text is never passed through',
      text: '<img src=x onerror=alert(1)>',
      regenerating: [],
      expected: '<div>&lt;img src=x onerror=alert(1)&gt;</div>',
    },
  ])('$name', ({ text, regenerating, expected }) => {
    expect(renderDiffHtml(text, regenerating, [], [])).toBe(expected);
  });

  it('marks added and removed lines by their trimmed text, removed first', () => {
    const text = ['FINDINGS:', 'Old line.', '  New line.  ', 'Same line.', 'Both.'].join('\n');
    expect(renderDiffHtml(text, ['FINDINGS'], ['New line.', 'Both.'], ['Old line.', 'Both.'])).toBe(
      '<div class="report-section-header regenerating-section-header">FINDINGS:</div>' +
        '<div class="removed-line">Old line.</div>' +
        '<div class="changed-line">  New line.  </div>' +
        '<div>Same line.</div>' +
        '<div class="removed-line">Both.</div>',
    );
  });

  it('a mixed-case line is body text even when it names a section being regenerated', () => {
    expect(renderDiffHtml('Impression', ['IMPRESSION'], [], [])).toBe('<div>Impression</div>');
  });
});
