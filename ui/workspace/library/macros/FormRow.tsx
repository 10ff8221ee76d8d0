/** A drawer field: its label (with a required mark or "(Optional)"), the control and its message. */
import { useId, type ReactNode } from 'react';

export interface FormRowProps {
  label: string;
  required?: boolean;
  optional?: boolean;
  error?: string;
  hint?: ReactNode;
  /** Shown at the label's right (a counter, a copy button). */
  aside?: ReactNode;
  children: (ids: { id: string; describedBy: string | undefined; invalid: boolean }) => ReactNode;
}

export function FormRow({ label, required = false, optional = false, error, hint, aside, children }: FormRowProps) {
  const id = useId();
  const messageId = `${id}-message`;
  return (
    <div className="flex flex-col gap-1.5">
      <div className="flex items-center justify-between gap-2">
        <label htmlFor={id} className="text-caption font-medium text-fg">
          {label}
          {required && (
            <span aria-hidden="true" className="ml-0.5 text-danger">
              *
            </span>
          )}
          {optional && <span className="ml-1 font-normal text-muted">(Optional)</span>}
        </label>
        {aside}
      </div>
      {children({ id, describedBy: error || hint ? messageId : undefined, invalid: Boolean(error) })}
      {error ? (
        <p id={messageId} role="alert" className="text-caption text-danger">
          {error}
        </p>
      ) : hint ? (
        <p id={messageId} className="text-caption text-muted">
          {hint}
        </p>
      ) : null}
    </div>
  );
}
