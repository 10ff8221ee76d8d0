import { afterEach, describe, expect, it, vi } from 'vitest';
import { WARM_UP_ATTRIBUTE, layOutSample, warmUpReportFonts } from './fontWarmUp';

/** What was added to the document while `run` ran, whether or not it is still there: [parent, element]. */
function addedDuring(run: () => void): [Node, Element][] {
  const observer = new MutationObserver(() => {});
  observer.observe(document.body, { childList: true, subtree: true });
  run();
  const added = observer
    .takeRecords()
    .flatMap((record) => [...record.addedNodes].map((node): [Node, Node] => [record.target, node]))
    .filter((pair): pair is [Node, Element] => pair[1] instanceof Element);
  observer.disconnect();
  return added;
}

const isHost = ([, element]: [Node, Element]) => element.hasAttribute(WARM_UP_ATTRIBUTE);

afterEach(() => {
  vi.useRealTimers();
  document.body.innerHTML = '';
});

describe('layOutSample', () => {
  it('draws the real report panel with its pill under the report mode classes, and leaves nothing behind', () => {
    const field = document.createElement('input');
    document.body.appendChild(field);
    field.focus();

    const added = addedDuring(() => layOutSample());

    expect(added.find(isHost)?.[1].getAttribute('aria-hidden')).toBe('true');
    // React's own subtree, added under the report mode's classes (detached from the host again afterwards).
    const [parent, dock] = added.find(([, element]) => element.classList.contains('qf-dock')) ?? [];
    expect(parent instanceof Element && parent.matches(`[${WARM_UP_ATTRIBUTE}] > .qf-floater.qf-report-mode`)).toBe(true);
    expect(dock?.querySelector('.qf-dock-panel [data-report-panel]')).not.toBeNull();
    // The body was drawn from the sample text: headers and a labelled line; and the pill's buttons.
    const body = dock?.querySelector('.qf-report-body');
    expect(body?.querySelectorAll('.report-section-header').length).toBeGreaterThanOrEqual(3);
    expect(body?.querySelector('.report-line-label')).not.toBeNull();
    expect(dock?.querySelector('.qf-report-pill')?.textContent).toContain('Copy');

    expect(document.querySelector(`[${WARM_UP_ATTRIBUTE}]`)).toBeNull();
    expect(document.body.children).toHaveLength(1);
    expect(document.activeElement).toBe(field);
  });
});

describe('warmUpReportFonts', () => {
  it.each([
    ['runs once after the delay when wanted', true, false, 1],
    ['does nothing when a report is already on its way', false, false, 0],
    ['does nothing once cancelled', true, true, 0],
  ])('%s', (_name, wanted, cancel, runs) => {
    vi.useFakeTimers();
    const stop = warmUpReportFonts(() => wanted, 300);
    const added = addedDuring(() => {
      vi.advanceTimersByTime(299);
      expect(document.body.children).toHaveLength(0);
      if (cancel) stop();
      vi.advanceTimersByTime(10_000);
    });
    expect(added.filter(isHost)).toHaveLength(runs);
    expect(document.body.children).toHaveLength(0);
  });
});
