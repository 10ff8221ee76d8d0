import { act, fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ValidationFlag } from '../../../services/validator';
import { ReportPanel, type ReportPanelProps } from './ReportPanel';

const REPORT = 'CT Brain Plain\n\nFINDINGS\nSmall hypodensity in the left frontal lobe.\nVentricles: normal\n\nIMPRESSION\nNo acute bleed.';

const FLAG: ValidationFlag = {
  id: 'clash_agent-0-0',
  agentName: 'clash_agent',
  title: 'Clash Detection',
  color: 'red',
  sentence: 'small hypodensity in the left frontal lobe',
  section: 'FINDINGS',
  summary: 'Contradicts the impression.',
  reasoning: 'Reason: the impression says normal.',
};

function baseProps(): ReportPanelProps {
  return {
    studyName: 'CT Brain',
    patientAge: 45,
    patientGender: 'Male',
    templateName: 'Neuro CT',
    templates: [
      { id: 1, name: 'Neuro CT', modality: 'CT' },
      { id: 2, name: 'Chest CT', modality: 'CT' },
      { id: 3, name: 'Knee MR', modality: 'MR' },
    ],
    currentTemplateId: 1,
    canChangeTemplate: true,
    versions: [],
    viewedVersionId: null,
    tab: 'report',
    reportText: REPORT,
    readOnly: false,
    viewedVersionNumber: null,
    generating: false,
    surgicalRegenerating: false,
    progressiveWaiting: false,
    loadingSection: null,
    regeneratingSections: [],
    added: [],
    removed: [],
    flags: [],
    transcript: 'CT brain, no bleed',
    interimTranscript: '',
    isRecording: false,
    showUpdateReport: false,
    nextCaseDisabled: false,
    onTextChange: vi.fn(),
    onBodyInteraction: vi.fn(),
    onTabChange: vi.fn(),
    onSelectVersion: vi.fn(),
    onBackToLatest: vi.fn(),
    onTemplateChange: vi.fn(),
    onTranscriptChange: vi.fn(),
    onDictateMore: vi.fn(),
    onUpdateReport: vi.fn(),
    onNextCase: vi.fn(),
  };
}

function renderPanel(overrides: Partial<ReportPanelProps> = {}) {
  const props = { ...baseProps(), ...overrides };
  const view = render(<ReportPanel {...props} />);
  const rerender = (more: Partial<ReportPanelProps>) => view.rerender(<ReportPanel {...props} {...more} />);
  return { props, rerender };
}

const body = () => screen.getByRole('textbox', { name: 'Report' });

afterEach(() => {
  vi.useRealTimers();
});

describe('ReportPanel header', () => {
  it('shows the study, template and patient', () => {
    renderPanel();
    expect(screen.getByRole('button', { name: 'CT Brain · Neuro CT' })).toHaveAttribute('title', 'Change template');
    expect(screen.getByText('45Y/Male')).toBeInTheDocument();
  });

  it.each([
    [null, null, null],
    [60, null, '60Y'],
    [null, 'Female', 'Female'],
  ])('patient pill for age %j and gender %j', (patientAge, patientGender, text) => {
    const { container } = render(<ReportPanel {...baseProps()} patientAge={patientAge} patientGender={patientGender} />);
    expect(container.querySelector('.qf-patient-pill')?.textContent ?? null).toBe(text);
  });

  it('falls back to "Report" without a study name', () => {
    renderPanel({ studyName: null });
    expect(screen.getByRole('button', { name: 'Report · Neuro CT' })).toBeInTheDocument();
  });

  it.each([
    ['no templates known', { templates: [] }],
    ['a change not possible', { canChangeTemplate: false }],
    ['a generation running', { generating: true }],
    ['a surgical regeneration running', { surgicalRegenerating: true }],
  ])('disables the template chip with %s', (_name, overrides) => {
    renderPanel(overrides);
    expect(screen.getByRole('button', { name: 'CT Brain · Neuro CT' })).toBeDisabled();
  });

  it('searches the template menu and asks for another template', async () => {
    const user = userEvent.setup();
    const { props } = renderPanel();
    await user.click(screen.getByRole('button', { name: 'CT Brain · Neuro CT' }));
    const menu = screen.getByRole('menu', { name: 'Templates' });
    const search = within(menu).getByPlaceholderText('Search templates...');
    expect(search).toHaveFocus();
    expect(within(menu).getByRole('menuitem', { name: /Neuro CT \(current\)/ })).toBeInTheDocument();

    await user.type(search, 'CHEST');
    expect(within(menu).getAllByRole('menuitem').map((item) => item.textContent)).toEqual(['Chest CTCT']);
    await user.clear(search);
    await user.type(search, 'pet');
    expect(within(menu).getByText('No templates found')).toBeInTheDocument();
    await user.clear(search);

    await user.click(within(menu).getByRole('menuitem', { name: /Knee MR/ }));
    expect(props.onTemplateChange).toHaveBeenCalledWith(3);
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('does not ask for a change when the current template is chosen', async () => {
    const user = userEvent.setup();
    const { props } = renderPanel();
    await user.click(screen.getByRole('button', { name: 'CT Brain · Neuro CT' }));
    await user.click(screen.getByRole('menuitem', { name: /Neuro CT/ }));
    expect(props.onTemplateChange).not.toHaveBeenCalled();
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('closes the menu and clears its search on a mouse-down outside', async () => {
    const user = userEvent.setup();
    renderPanel();
    await user.click(screen.getByRole('button', { name: 'CT Brain · Neuro CT' }));
    await user.type(screen.getByPlaceholderText('Search templates...'), 'knee');
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole('menu')).toBeNull();
    await user.click(screen.getByRole('button', { name: 'CT Brain · Neuro CT' }));
    expect(screen.getByPlaceholderText('Search templates...')).toHaveValue('');
  });

  const VERSIONS = [
    { version_id: 30, version_number: 3, created_at: '', content: 'c' },
    { version_id: 10, version_number: 1, created_at: '', content: 'a' },
    { version_id: 20, version_number: 2, created_at: '', content: 'b' },
  ];

  it('shows no version toggle for a single version', () => {
    renderPanel({ versions: VERSIONS.slice(0, 1) });
    expect(screen.queryByRole('group', { name: 'Versions' })).toBeNull();
  });

  it('lists versions in ascending order, highlights the viewed one (else the latest) and reports a choice', async () => {
    const user = userEvent.setup();
    const { props, rerender } = renderPanel({ versions: VERSIONS });
    const toggle = () => within(screen.getByRole('group', { name: 'Versions' }));
    expect(toggle().getAllByRole('button').map((b) => [b.textContent, b.getAttribute('aria-pressed')])).toEqual([
      ['v1', 'false'],
      ['v2', 'false'],
      ['v3', 'true'],
    ]);
    await user.click(toggle().getByRole('button', { name: 'v1' }));
    expect(props.onSelectVersion).toHaveBeenCalledWith(10);
    rerender({ viewedVersionId: 10 });
    expect(toggle().getByRole('button', { name: 'v1' })).toHaveAttribute('aria-pressed', 'true');
    rerender({ generating: true });
    for (const button of toggle().getAllByRole('button')) expect(button).toBeDisabled();
  });
});

describe('ReportPanel tabs and bodies', () => {
  it('switches tabs and shows the hint in the Report tab', async () => {
    const user = userEvent.setup();
    const { props, rerender } = renderPanel();
    expect(screen.getByRole('tab', { name: 'Report' })).toHaveAttribute('aria-selected', 'true');
    expect(screen.getByText('click any line to edit')).toBeInTheDocument();
    await user.click(screen.getByRole('tab', { name: 'Dictation' }));
    expect(props.onTabChange).toHaveBeenCalledWith('dictation');
    rerender({ tab: 'dictation' });
    expect(screen.queryByText('click any line to edit')).toBeNull();
  });

  it('shows the source dictation for editing', () => {
    const { props } = renderPanel({ tab: 'dictation' });
    expect(screen.getByText('Source dictation · what you said')).toBeInTheDocument();
    expect(screen.getByText('Edit freely — click anywhere and type.')).toBeInTheDocument();
    fireEvent.change(screen.getByRole('textbox', { name: 'Source dictation' }), { target: { value: 'CT brain, small bleed' } });
    expect(props.onTranscriptChange).toHaveBeenCalledWith('CT brain, small bleed');
  });

  it.each([
    ['recording', { isRecording: true, interimTranscript: 'and mass' }, 'Listening…'],
    ['read-only', { readOnly: true }, 'Source dictation'],
  ])('shows the source dictation %s', (_name, overrides, foot) => {
    renderPanel({ tab: 'dictation', ...overrides });
    expect(screen.getByText(foot, { selector: '.qf-source-foot' })).toBeInTheDocument();
    const field = screen.queryByRole('textbox', { name: 'Source dictation' });
    if (field) expect(field).toHaveAttribute('readonly');
    else expect(screen.getByText('and mass')).toBeInTheDocument();
  });

  it('shows the waiting shimmer before any text, even in the Dictation tab', () => {
    renderPanel({ tab: 'dictation', progressiveWaiting: true, reportText: '' });
    const waiting = screen.getByRole('status', { name: 'Waiting for the report' });
    expect(within(waiting).getByText('HISTORY')).toBeInTheDocument();
    expect(waiting.querySelectorAll('.qf-shimmer-line')).toHaveLength(4);
    expect(screen.queryByText('Source dictation · what you said')).toBeNull();
  });

  it.each([
    ['generating with no text', { generating: true, reportText: '' }, true],
    ['generating with text', { generating: true }, false],
    ['a surgical regeneration', { generating: true, surgicalRegenerating: true, reportText: '' }, false],
  ])('spinner: %s', (_name, overrides, shown) => {
    renderPanel(overrides);
    expect(screen.queryByText('Generating report...') !== null).toBe(shown);
  });

  it('shows an older version read-only with a way back', async () => {
    const user = userEvent.setup();
    const { props } = renderPanel({ viewedVersionId: 10, viewedVersionNumber: 1, readOnly: true });
    expect(screen.getByText('Viewing Version 1 (read-only)')).toBeInTheDocument();
    expect(body()).toHaveAttribute('contenteditable', 'false');
    await user.click(screen.getByRole('button', { name: 'Back to latest' }));
    expect(props.onBackToLatest).toHaveBeenCalledTimes(1);
  });
});

describe('ReportPanel footer', () => {
  it.each([
    ['idle', {}, { dictate: true, next: true }],
    ['recording', { isRecording: true }, { dictate: true, next: false }],
    ['generating', { generating: true }, { dictate: false, next: false }],
    ['validating (next case disabled by the page)', { nextCaseDisabled: true }, { dictate: true, next: false }],
  ])('%s', (_name, overrides, enabled) => {
    renderPanel(overrides);
    const dictate = screen.getByRole('button', { name: /Dictate more|Recording…/ });
    expect(!(dictate as HTMLButtonElement).disabled).toBe(enabled.dictate);
    expect(!(screen.getByRole('button', { name: 'Next case' }) as HTMLButtonElement).disabled).toBe(enabled.next);
  });

  it('shows "Recording…" with a red dot while recording', () => {
    const { rerender } = renderPanel({ isRecording: true });
    const button = screen.getByRole('button', { name: 'Recording…' });
    expect(button.querySelector('.qf-rec-dot')).not.toBeNull();
    rerender({ isRecording: false });
    expect(screen.getByRole('button', { name: 'Dictate more' })).toBeInTheDocument();
  });

  it('offers "Update report" only when asked and reports the buttons', async () => {
    const user = userEvent.setup();
    const { props, rerender } = renderPanel();
    expect(screen.queryByRole('button', { name: 'Update report' })).toBeNull();
    rerender({ showUpdateReport: true });
    await user.click(screen.getByRole('button', { name: 'Update report' }));
    await user.click(screen.getByRole('button', { name: 'Dictate more' }));
    await user.click(screen.getByRole('button', { name: 'Next case' }));
    expect(props.onUpdateReport).toHaveBeenCalledTimes(1);
    expect(props.onDictateMore).toHaveBeenCalledTimes(1);
    expect(props.onNextCase).toHaveBeenCalledTimes(1);
  });
});

describe('ReportPanel report body', () => {
  it('draws the report and reads an edit back as report text', () => {
    const { props } = renderPanel();
    expect(body().querySelector('.report-title-line')?.textContent).toBe('CT Brain Plain');
    const line = body().querySelector('.report-body-line')!;
    line.firstChild!.textContent = 'Tiny hypodensity in the left frontal lobe.';
    fireEvent.input(body());
    expect(props.onTextChange).toHaveBeenCalledWith(REPORT.replace('Small', 'Tiny'));
  });

  it('is not editable while generating', () => {
    renderPanel({ generating: true });
    expect(body()).toHaveAttribute('contenteditable', 'false');
  });

  it('is not redrawn when the text comes back from its own edit', () => {
    const { rerender } = renderPanel();
    const line = body().querySelector('.report-body-line')!;
    line.firstChild!.textContent = 'Tiny hypodensity.';
    fireEvent.input(body());
    rerender({ reportText: REPORT.replace('Small hypodensity in the left frontal lobe.', 'Tiny hypodensity.') });
    expect(body().querySelector('.report-body-line')).toBe(line);
  });

  it('keeps the elements of the lines that did not change while the report grows', () => {
    const { rerender } = renderPanel({ reportText: 'CT Brain\n\nFINDINGS\nNo bleed.', loadingSection: 'observation' });
    const before = [...body().children];
    rerender({ reportText: 'CT Brain\n\nFINDINGS\nNo bleed.\nNo mass.', loadingSection: 'observation' });
    const after = [...body().children];
    expect(after.slice(0, 4)).toEqual(before.slice(0, 4));
    expect(after[4].textContent).toBe('No mass.');
    expect(after[5].hasAttribute('data-report-skeleton')).toBe(true);
  });

  it('draws the whole body afresh after an edit, so no edited element is taken for a drawn line', () => {
    const { rerender } = renderPanel({ reportText: 'FINDINGS\nNo bleed.\nNo mass.' });
    const edited = body().querySelectorAll('.report-body-line')[1];
    edited.firstChild!.textContent = 'No masses.';
    fireEvent.input(body());
    // The page answers with another text (dictation went in elsewhere), and the edited line reads "No mass." again.
    rerender({ reportText: 'FINDINGS\nNo acute bleed.\nNo mass.' });
    expect([...body().querySelectorAll('.report-body-line')].map((el) => el.textContent)).toEqual(['No acute bleed.', 'No mass.']);
    expect(body().contains(edited)).toBe(false);
  });

  it('redraws a changed text at once, but changed decorations only once the body loses the focus', () => {
    const { rerender } = renderPanel();
    body().focus();
    rerender({ added: ['No acute bleed.'] });
    expect(body().querySelector('.changed-line')).toBeNull();
    fireEvent.blur(body());
    expect(body().querySelector('.changed-line')?.textContent).toBe('No acute bleed.');

    body().focus();
    rerender({ added: ['No acute bleed.'], reportText: `${REPORT}\nFollow up` });
    expect(body().textContent).toContain('Follow up.');
  });

  it.each([
    ['observation', 'OBSERVATION'],
    ['impression', 'IMPRESSION'],
  ] as const)('adds the %s skeleton after the text, outside the read-back', (loadingSection, header) => {
    const { props } = renderPanel({ loadingSection, reportText: 'FINDINGS\nNo bleed.' });
    const skeleton = body().querySelector('[data-report-skeleton]')!;
    expect(skeleton.querySelector('.report-section-header')?.textContent).toBe(header);
    expect(Array.from(skeleton.querySelectorAll<HTMLElement>('.qf-shimmer-line')).map((el) => el.style.width)).toEqual(['92%', '78%', '85%', '60%']);
    fireEvent.input(body());
    expect(props.onTextChange).toHaveBeenCalledWith('FINDINGS\nNo bleed.');
  });

  it('pastes only plain text at the caret', () => {
    const { props } = renderPanel({ reportText: 'FINDINGS\nNo bleed.' });
    const text = body().querySelector('.report-body-line')!.firstChild!;
    const range = document.createRange();
    range.setStart(text, 2);
    document.getSelection()!.removeAllRanges();
    document.getSelection()!.addRange(range);
    fireEvent.paste(body(), {
      clipboardData: { getData: (type: string) => (type === 'text/plain' ? ' acute' : '<b>rich</b>') },
    });
    expect(props.onTextChange).toHaveBeenCalledWith('FINDINGS\nNo acute bleed.');
  });

  it('reports the caret offset on click', () => {
    const { props } = renderPanel({ reportText: 'FINDINGS\nNo bleed.' });
    const text = body().querySelector('.report-body-line')!.firstChild!;
    const range = document.createRange();
    range.setStart(text, 3);
    document.getSelection()!.removeAllRanges();
    document.getSelection()!.addRange(range);
    fireEvent.click(text.parentElement!);
    expect(props.onBodyInteraction).toHaveBeenLastCalledWith(12);
  });

  it('puts the caret where the page asks after dictation went into the text', () => {
    const { rerender } = renderPanel({ reportText: 'FINDINGS\nNo bleed.' });
    rerender({ reportText: 'FINDINGS\nNo acute bleed.', restoreCaret: 15 });
    const selection = document.getSelection()!;
    expect(selection.focusNode?.textContent).toBe('No acute bleed.');
    expect(selection.focusOffset).toBe(6);
  });

  it('opens the flag pop-over over a flagged line and closes it 450 ms after leaving', () => {
    vi.useFakeTimers();
    renderPanel({ flags: [FLAG, { ...FLAG, id: 'x-1-0', color: 'yellow', title: 'Standards Compliance', summary: 'Grade it.' }] });
    const line = body().querySelector('[data-flag-id]')!;
    expect(line.className).toContain('report-flag-red');
    fireEvent.mouseOver(line);
    const popover = screen.getByRole('dialog', { name: 'Validation suggestions' });
    expect(popover).toHaveClass('qf-flag-red');
    expect(within(popover).getByText('2 suggestions')).toBeInTheDocument();
    expect(within(popover).getByText('Contradicts the impression.')).toBeInTheDocument();

    fireEvent.mouseEnter(within(popover).getByText('Clash Detection').closest('li')!);
    expect(screen.getByRole('note')).toHaveTextContent('Reason: the impression says normal.');

    fireEvent.mouseLeave(body());
    act(() => vi.advanceTimersByTime(300));
    fireEvent.mouseEnter(popover.parentElement!);
    act(() => vi.advanceTimersByTime(500));
    expect(screen.getByRole('dialog')).toBeInTheDocument();
    fireEvent.mouseLeave(popover.parentElement!);
    act(() => vi.advanceTimersByTime(450));
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('closes the flag pop-over at once on a scroll elsewhere', () => {
    renderPanel({ flags: [FLAG] });
    fireEvent.mouseOver(body().querySelector('[data-flag-id]')!);
    expect(screen.getByRole('dialog')).toBeInTheDocument();
    expect(screen.queryByText(/suggestions$/)).toBeNull();
    fireEvent.scroll(window);
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});
