import { useEffect, useMemo, useState } from 'react';
import type { Study } from '../../../core/records/types';
import { studyService } from '../../../services/templates';
import { SearchableSelect } from '../common/SearchableSelect';

export interface StudyPickerProps {
  value: number | null;
  onChange(id: number | null): void;
  disabled?: boolean;
  placeholder?: string;
  id?: string;
}

/** How a study reads in the picker: its modality, a space and its name. */
export function studyLabel(study: Study): string {
  return study.modality ? `${study.modality} ${study.study_name}` : study.study_name;
}

/** The studies whose name, modality or combined label contains the query (case-insensitive). */
export function filterStudies(studies: Study[], query: string): Study[] {
  const term = query.trim().toLowerCase();
  if (!term) return studies;
  return studies.filter(
    (study) =>
      study.study_name.toLowerCase().includes(term) ||
      study.modality.toLowerCase().includes(term) ||
      studyLabel(study).toLowerCase().includes(term),
  );
}

/** A single choice over all studies, of any modality, loaded once when the picker appears. */
export function StudyPicker({ value, onChange, disabled, placeholder = 'Search and select a study...', id }: StudyPickerProps) {
  const [studies, setStudies] = useState<Study[]>([]);
  const [loading, setLoading] = useState(true);
  const [query, setQuery] = useState('');

  useEffect(() => {
    let live = true;
    studyService
      .getStudies()
      .then((list) => live && setStudies(list))
      .catch((error: unknown) => console.error('Failed to fetch studies:', error))
      .finally(() => live && setLoading(false));
    return () => {
      live = false;
    };
  }, []);

  const selected = studies.find((study) => study.id === value) ?? null;
  const options = useMemo(
    () => filterStudies(studies, query).map((study) => ({ key: study.id, label: studyLabel(study) })),
    [studies, query],
  );

  return (
    <SearchableSelect
      id={id}
      selectedKey={value}
      selectedLabel={selected ? studyLabel(selected) : value !== null && loading ? 'Loading...' : null}
      placeholder={placeholder}
      searchPlaceholder="Search by name or modality..."
      query={query}
      onQuery={setQuery}
      options={options}
      loading={loading}
      loadingText="Loading..."
      noMatchText="No studies match your search"
      noneText="No studies available"
      onPick={onChange}
      disabled={disabled}
      clearLabel="Clear study"
    />
  );
}
