/** The pipeline's question for the study name and the patient's gender. */
import { useState } from 'react';
import { Button, cn } from '../../../core/ui';
import './panel.css';

export interface MissingDetailsCardProps {
  missingFields: string[];
  studyName: string | null;
  gender: string | null;
  onProceed(studyName: string, gender: string): void;
  onCancel(): void;
}

const GENDERS = [
  { value: 'male', label: 'Male' },
  { value: 'female', label: 'Female' },
  { value: 'other', label: 'Other' },
] as const;

function knownGender(gender: string | null): string {
  const value = (gender ?? '').trim().toLowerCase();
  return GENDERS.some((choice) => choice.value === value) ? value : '';
}

export function MissingDetailsCard({ missingFields, studyName, gender, onProceed, onCancel }: MissingDetailsCardProps) {
  const studyMissing = missingFields.includes('study_name');
  const [study, setStudy] = useState(studyName ?? '');
  const [chosenGender, setChosenGender] = useState(() => knownGender(gender));
  const [notedStudy, setNotedStudy] = useState(studyName);

  // A study name noted later by the pipeline fills the field, unless the pipeline asks for it.
  if (studyName !== notedStudy) {
    setNotedStudy(studyName);
    if (!studyMissing) setStudy(studyName ?? '');
  }

  return (
    <section className="qf-card" aria-labelledby="qf-missing-title">
      <h2 id="qf-missing-title" className="qf-card-title">
        Missing Patient Details
      </h2>
      <p className="qf-card-text">Please provide the following to continue report generation</p>
      <label className="mt-3 block">
        <span className="qf-field-label">Study Name</span>
        <input
          className="qf-input"
          value={study}
          placeholder="e.g. CT Brain Plain"
          autoFocus={studyMissing}
          onChange={(event) => setStudy(event.target.value)}
        />
      </label>
      <div className="mt-3" role="group" aria-label="Gender">
        <span className="qf-field-label">Gender</span>
        <div className="flex gap-2">
          {GENDERS.map((choice) => (
            <button
              key={choice.value}
              type="button"
              aria-pressed={chosenGender === choice.value}
              className={cn('qf-choice', chosenGender === choice.value && 'qf-choice-on')}
              onClick={() => setChosenGender(choice.value)}
            >
              {choice.label}
            </button>
          ))}
        </div>
      </div>
      <footer className="qf-card-footer">
        <Button variant="ghost" size="sm" onClick={onCancel}>
          Cancel Study
        </Button>
        <Button size="sm" onClick={() => onProceed(study.trim(), chosenGender)}>
          Proceed to Report
        </Button>
      </footer>
    </section>
  );
}
