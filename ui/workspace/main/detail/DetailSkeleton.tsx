/** Placeholders drawn while the report loads or is written again. */

/** Header bar width (px) and line widths (%) of the four placeholder sections. */
const SECTIONS: Array<[number, number[]]> = [
  [100, [90, 75, 60]],
  [140, [95, 88, 92, 78, 85, 65]],
  [120, [92, 80, 55]],
  [80, [85, 70]],
];

export function SectionsSkeleton() {
  return (
    <div className="report-skeleton" aria-label="Loading report" aria-busy="true">
      {SECTIONS.map(([header, lines], index) => (
        <div key={index} className="skeleton-section">
          <div className="report-skeleton-section-header" style={{ width: header }} />
          {lines.map((width, line) => (
            <div key={line} className="skeleton-line" style={{ width: `${width}%` }} />
          ))}
        </div>
      ))}
    </div>
  );
}

/** The whole view while a report loads. */
export function DetailSkeleton() {
  return (
    <div className="flex h-full flex-col gap-4 p-6">
      <div className="flex items-start justify-between">
        <div className="flex flex-col gap-2">
          {[220, 140, 160].map((width) => (
            <div key={width} className="skeleton-line" style={{ width }} />
          ))}
        </div>
        <div className="flex gap-2">
          {[0, 1, 2, 3].map((index) => (
            <div key={index} className="skeleton-circle" />
          ))}
        </div>
      </div>
      <SectionsSkeleton />
    </div>
  );
}
