import { describe, expect, it } from 'vitest';
import { historyEntries, iterationNumber, reportSubLine, stripColors } from './qcPanelView';

const result = (changeType: string | null, path: string | null) => ({ sections: [], extras: { change_type: changeType, execution_path: path } });

describe('QC panel view', () => {
  it('lists the first paste, each committed correction and the current one', () => {
    const review = {
      status: 'edited',
      originalSourceReport: 'FINDINGS:\nA.',
      sourceReport: 'FINDINGS:\nB.',
      iterations: [{ correction: 'change A to B' }, { correction: '   ' }],
      appliedCorrection: 'add C',
      editedResult: result('add', 'surgical'),
    };
    expect(historyEntries(review)).toEqual([
      { label: 'Original', text: 'FINDINGS:\nA.' },
      { label: 'Edit 1', text: 'change A to B' },
      { label: 'Edit 2', text: '(no correction text)' },
      { label: 'Edit 3', text: 'add C' },
    ]);
    expect(iterationNumber(review)).toBe(3);
  });

  it('counts no run before the first result', () => {
    expect(iterationNumber({ iterations: [], editedResult: null })).toBe(0);
    expect(historyEntries({ status: 'idle', originalSourceReport: '', sourceReport: '', iterations: [], appliedCorrection: '', editedResult: null })).toEqual([]);
  });

  it.each([
    ['editing', null, 'Editing report…'],
    ['saving', result('add', 'surgical'), 'Saving version…'],
    ['error', null, 'QC edit failed'],
    ['saved', result('add', 'surgical'), 'add / surgical'],
    ['edited', result('add', null), 'add'],
  ] as const)('the sub-line in status %s', (status, editedResult, line) => {
    expect(reportSubLine({ status, editedResult })).toBe(line);
  });

  it('runs the strip from red to blue, channel by channel', () => {
    const colors = stripColors(12);
    expect(colors).toHaveLength(12);
    expect(colors[0]).toBe('rgb(231, 76, 60)');
    expect(colors[11]).toBe('rgb(74, 144, 226)');
    // The second bar is one eleventh of the way along each channel.
    expect(colors[1]).toBe(`rgb(${Math.round(231 - 157 / 11)}, ${Math.round(76 + 68 / 11)}, ${Math.round(60 + 166 / 11)})`);
  });
});
