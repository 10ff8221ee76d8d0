/**
 * The editable report body. It is drawn from the report text as HTML and read back into report
 * text after every edit; while the user types in it, it is not redrawn from the outside.
 */
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type MouseEvent as ReactMouseEvent } from 'react';
import type { ValidationFlag } from '../../../services/validator';
import { GuardPopover, type OpenGuardPopover } from '../../report/guard/GuardPopover';
import type { GuardFinding } from '../../report/guard/meaningGuard';
import type { LoadingSection } from '../floaterState';
import { FlagPopover, type OpenFlagPopover } from './FlagPopover';
import { placePopover } from './flagPopover';
import { SKELETON_ATTRIBUTE, caretOffset, placeCaret, readBodyText } from './readBack';
import { patchBlocks } from './blockPatch';
import { renderReportBlocks } from './reportLines';

export interface ReportBodyProps {
  reportText: string;
  regeneratingSections: readonly string[];
  added: readonly string[];
  removed: readonly string[];
  flags: readonly ValidationFlag[];
  loadingSection: LoadingSection;
  editable: boolean;
  restoreCaret?: number | null;
  /** The meaning-change guard's open findings on lines of `reportText`. */
  guardFindings?: readonly GuardFinding[];
  onAcceptFinding?(id: string): void;
  onTextChange(text: string): void;
  onInteraction(caret: number): void;
}

/** The guard's finding ids by report line. */
function guardLinesOf(findings: readonly GuardFinding[] | undefined): Map<number, string> {
  const lines = new Map<number, string>();
  for (const finding of findings ?? []) {
    if (finding.line === null) continue;
    const ids = lines.get(finding.line);
    lines.set(finding.line, ids ? `${ids},${finding.id}` : finding.id);
  }
  return lines;
}

const CLOSE_DELAY_MS = 450;
const SHIMMER_WIDTHS = [92, 78, 85, 60];

/** The placeholder of a section that is still being written. */
export function skeletonHtml(section: LoadingSection): string {
  if (!section) return '';
  const header = section === 'observation' ? 'OBSERVATION' : 'IMPRESSION';
  const lines = SHIMMER_WIDTHS.map((width) => `<div class="qf-shimmer-line" style="width: ${width}%"></div>`).join('');
  return `<div ${SKELETON_ATTRIBUTE}="" contenteditable="false" class="report-skeleton" aria-hidden="true"><div class="report-section-header">${header}</div>${lines}</div>`;
}

/** What, besides the text, changes the drawing: compared by value, not by array identity. */
function decorationKey(props: ReportBodyProps): string {
  return JSON.stringify([
    props.regeneratingSections,
    props.added,
    props.removed,
    props.flags.map((flag) => [flag.id, flag.color, flag.sentence, flag.section]),
    props.loadingSection,
    (props.guardFindings ?? []).map((finding) => [finding.id, finding.line]),
  ]);
}

/** Inserts plain text at the caret (replacing a selection) and puts the caret after it. */
function insertPlainText(root: HTMLElement, text: string): boolean {
  const selection = root.ownerDocument.getSelection();
  if (!selection || selection.rangeCount === 0) return false;
  const range = selection.getRangeAt(0);
  if (!root.contains(range.commonAncestorContainer)) return false;
  range.deleteContents();
  const node = root.ownerDocument.createTextNode(text);
  range.insertNode(node);
  range.setStartAfter(node);
  range.collapse(true);
  selection.removeAllRanges();
  selection.addRange(range);
  return true;
}

export function ReportBody(props: ReportBodyProps) {
  const { reportText, flags, editable, onTextChange, onInteraction } = props;
  const bodyRef = useRef<HTMLDivElement | null>(null);
  /** The text last drawn or read back; the body is redrawn only when the report text moves away from it. */
  const shownText = useRef<string | null>(null);
  const shownDecoration = useRef('');
  /** The blocks the body's children were drawn from; null once the user has edited them. */
  const shownBlocks = useRef<readonly string[] | null>(null);
  const latest = useRef(props);
  const decoration = decorationKey(props);

  /** Draws the body; `restore` puts the caret where the page asked (after dictation went into the text). */
  const draw = useCallback((restore: boolean) => {
    const body = bodyRef.current;
    if (!body) return;
    const current = latest.current;
    const blocks = renderReportBlocks(
      current.reportText,
      current.regeneratingSections,
      current.added,
      current.removed,
      current.flags,
      guardLinesOf(current.guardFindings),
    );
    const skeleton = skeletonHtml(current.loadingSection);
    if (skeleton !== '') blocks.push(skeleton);
    shownBlocks.current = patchBlocks(body, shownBlocks.current, blocks);
    shownText.current = current.reportText;
    shownDecoration.current = decorationKey(current);
    if (restore && current.restoreCaret !== null && current.restoreCaret !== undefined) placeCaret(body, current.restoreCaret);
  }, []);

  useLayoutEffect(() => {
    latest.current = props;
    const body = bodyRef.current;
    if (!body) return;
    const focused = body.ownerDocument.activeElement === body;
    if (shownText.current !== reportText) draw(true);
    else if (shownDecoration.current !== decoration && !focused) draw(false);
  });

  const readBack = () => {
    const body = bodyRef.current;
    if (!body) return;
    const text = readBodyText(body);
    shownText.current = text;
    // The children no longer match what was drawn: the next drawing starts afresh.
    shownBlocks.current = null;
    onTextChange(text);
  };
  const interaction = () => {
    if (bodyRef.current) onInteraction(caretOffset(bodyRef.current));
  };

  // ---- Flag pop-overs ----
  const [popover, setPopover] = useState<OpenFlagPopover | null>(null);
  const [guardPopover, setGuardPopover] = useState<OpenGuardPopover | null>(null);
  const closeTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const cancelClose = () => {
    if (closeTimer.current !== null) clearTimeout(closeTimer.current);
    closeTimer.current = null;
  };
  const scheduleClose = () => {
    cancelClose();
    closeTimer.current = setTimeout(() => {
      closeTimer.current = null;
      setPopover(null);
      setGuardPopover(null);
    }, CLOSE_DELAY_MS);
  };
  useEffect(() => () => cancelClose(), []);

  useEffect(() => {
    if (!popover && !guardPopover) return;
    const onScroll = (event: Event) => {
      const target = event.target;
      if (target instanceof Node && target instanceof Element && target.closest('[data-flag-popover]')) return;
      cancelClose();
      setPopover(null);
      setGuardPopover(null);
    };
    window.addEventListener('scroll', onScroll, true);
    return () => window.removeEventListener('scroll', onScroll, true);
  }, [popover, guardPopover]);

  const placeBeside = (line: Element, body: HTMLElement) => {
    const panel = body.closest('[data-report-panel]') ?? body;
    const panelRect = panel.getBoundingClientRect();
    return placePopover(panelRect.left, panelRect.right, line.getBoundingClientRect().top, window.innerWidth, window.innerHeight);
  };

  /** A line the guard points at opens its findings; it takes precedence over validation flags. */
  const guardPointerOver = (target: Element): boolean => {
    const findings = props.guardFindings ?? [];
    const body = bodyRef.current;
    const line = findings.length > 0 ? target.closest('[data-guard-id]') : null;
    if (!line || !body || !body.contains(line)) return false;
    const ids = (line.getAttribute('data-guard-id') ?? '').split(',');
    const lineFindings = findings.filter((finding) => ids.includes(finding.id));
    if (lineFindings.length === 0) return false;
    cancelClose();
    setPopover(null);
    setGuardPopover({ findings: lineFindings, placement: placeBeside(line, body) });
    return true;
  };

  const onPointerOver = (event: ReactMouseEvent<HTMLDivElement>) => {
    if (!(event.target instanceof Element)) return;
    if (guardPointerOver(event.target)) return;
    if (guardPopover) scheduleClose();
    if (flags.length === 0) return;
    const line = event.target.closest('[data-flag-id]');
    const body = bodyRef.current;
    if (!line || !body || !body.contains(line)) {
      if (popover) scheduleClose();
      return;
    }
    cancelClose();
    const ids = (line.getAttribute('data-flag-id') ?? '').split(',');
    const lineFlags = ids.map((id) => flags.find((flag) => flag.id === id)).filter((flag): flag is ValidationFlag => flag !== undefined);
    if (lineFlags.length === 0) return;
    setGuardPopover(null);
    setPopover({ flags: lineFlags, placement: placeBeside(line, body) });
  };

  return (
    <>
      <div
        ref={bodyRef}
        role="textbox"
        aria-multiline="true"
        aria-label="Report"
        aria-readonly={!editable}
        tabIndex={0}
        contentEditable={editable}
        spellCheck={false}
        className="qf-report-body"
        onInput={readBack}
        onPaste={(event) => {
          event.preventDefault();
          if (!editable || !bodyRef.current) return;
          if (insertPlainText(bodyRef.current, event.clipboardData.getData('text/plain'))) readBack();
        }}
        onFocus={interaction}
        onClick={interaction}
        onSelect={interaction}
        onKeyUp={interaction}
        onBlur={() => draw(false)}
        onMouseOver={onPointerOver}
        onMouseLeave={() => {
          if (popover || guardPopover) scheduleClose();
        }}
      />
      {popover && <FlagPopover {...popover} onPointerEnter={cancelClose} onPointerLeave={scheduleClose} />}
      {guardPopover && (
        <GuardPopover
          {...guardPopover}
          onAccept={(id) => {
            const rest = guardPopover.findings.filter((finding) => finding.id !== id);
            setGuardPopover(rest.length > 0 ? { ...guardPopover, findings: rest } : null);
            props.onAcceptFinding?.(id);
          }}
          onPointerEnter={cancelClose}
          onPointerLeave={scheduleClose}
        />
      )}
    </>
  );
}
