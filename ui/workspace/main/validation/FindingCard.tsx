/** One card of the validation panel: the finding's texts, its verdict buttons and its dismissal. */
import { AlertOctagon, AlertTriangle, Check, Info, ThumbsDown, ThumbsUp, X, type LucideIcon } from 'lucide-react';
import { useId } from 'react';
import { Button, IconButton, cn } from '../../../core/ui';
import {
  FEEDBACK_TEXT,
  cardLayout,
  findingHeading,
  mainAgentStyle,
  type FindingFeedback,
  type FlagColor,
  type ValidationFinding,
} from '../../../services/validator';
import { CardMarkdown } from './CardMarkdown';

const ACCENTS: Record<FlagColor, { stripe: string; icon: string; Icon: LucideIcon }> = {
  red: {
    stripe: 'border-l-red-500 dark:border-l-red-400',
    icon: 'bg-red-50 text-red-600 dark:bg-red-500/15 dark:text-red-300',
    Icon: AlertOctagon,
  },
  orange: {
    stripe: 'border-l-orange-500 dark:border-l-orange-400',
    icon: 'bg-orange-50 text-orange-600 dark:bg-orange-500/15 dark:text-orange-300',
    Icon: AlertTriangle,
  },
  yellow: {
    stripe: 'border-l-amber-400 dark:border-l-amber-300',
    icon: 'bg-amber-50 text-amber-600 dark:bg-amber-400/15 dark:text-amber-200',
    Icon: Info,
  },
};

function CardBody({ finding }: { finding: ValidationFinding }) {
  const small = 'text-caption text-muted';
  switch (cardLayout(finding.agent_name)) {
    case 'small-subject':
      return (
        <>
          <CardMarkdown text={finding.subject} className={small} />
          <CardMarkdown text={finding.explanation} />
        </>
      );
    case 'explanation-only':
      return <CardMarkdown text={finding.explanation} />;
    case 'clash': {
      const clash = finding.clash ?? { reason: '', sentence: '', explanation: '' };
      // An item that carries only an action has no clash texts; its composed explanation
      // ("Action: ...") is then all there is to show.
      const bare = !clash.reason && !clash.sentence && !clash.explanation;
      return (
        <>
          <CardMarkdown text={clash.reason} className="font-semibold" />
          <CardMarkdown text={clash.sentence} className={small} />
          <CardMarkdown text={bare ? finding.explanation : clash.explanation} />
        </>
      );
    }
    default:
      return (
        <>
          <CardMarkdown text={finding.subject} className="font-medium" />
          <CardMarkdown text={finding.explanation} className={small} />
        </>
      );
  }
}

export interface FindingCardProps {
  finding: ValidationFinding;
  feedback: FindingFeedback | undefined;
  onFeedback(choice: FindingFeedback): void;
  onDismiss(): void;
}

export function FindingCard({ finding, feedback, onFeedback, onDismiss }: FindingCardProps) {
  const headingId = useId();
  const heading = findingHeading(finding);
  const accent = ACCENTS[mainAgentStyle(finding.agent_name).color];
  const Icon = accent.Icon;

  return (
    <article
      aria-labelledby={headingId}
      data-finding-id={finding.id}
      className={cn('rounded-card border border-l-4 border-line bg-surface p-4 shadow-card', accent.stripe)}
    >
      <header className="flex items-start gap-3">
        <span aria-hidden="true" className={cn('mt-0.5 flex h-7 w-7 shrink-0 items-center justify-center rounded-full', accent.icon)}>
          <Icon size={15} />
        </span>
        <h3 id={headingId} className="min-w-0 flex-1 pt-1 text-body font-semibold leading-snug text-fg">
          {heading}
        </h3>
        <IconButton label={`Dismiss ${heading}`} onClick={onDismiss} className="-mr-2 -mt-1 h-8 w-8 shrink-0">
          <X size={15} />
        </IconButton>
      </header>

      <div className="mt-2 space-y-2 pl-10 text-body leading-relaxed text-fg">
        <CardBody finding={finding} />
      </div>

      <footer className="mt-3 flex items-center gap-2 border-t border-line pt-3 pl-10">
        {feedback ? (
          <p className="flex items-center gap-1.5 text-caption text-muted">
            <Check size={14} aria-hidden="true" className={feedback === 'agree' ? 'text-success' : 'text-muted'} />
            {FEEDBACK_TEXT[feedback]}
          </p>
        ) : (
          <>
            <Button variant="secondary" size="sm" onClick={() => onFeedback('agree')}>
              <ThumbsUp size={13} aria-hidden="true" />
              Agree
            </Button>
            <Button variant="secondary" size="sm" onClick={() => onFeedback('disagree')}>
              <ThumbsDown size={13} aria-hidden="true" />
              Disagree
            </Button>
          </>
        )}
      </footer>
    </article>
  );
}
