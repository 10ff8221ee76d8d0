import { useEffect, useMemo, useState } from 'react';
import type { PhysicianListItem } from '../../../core/records/types';
import { physicianService } from '../../../services/physicians';
import { SearchableSelect } from '../common/SearchableSelect';

export interface PhysicianPickerProps {
  value: number | null;
  onChange(id: number | null): void;
  disabled?: boolean;
  id?: string;
}

/** The physicians whose name or sub-specialty contains the query (case-insensitive). */
export function filterPhysicians(physicians: PhysicianListItem[], query: string): PhysicianListItem[] {
  const term = query.trim().toLowerCase();
  if (!term) return physicians;
  return physicians.filter(
    (physician) =>
      physician.name.toLowerCase().includes(term) || (physician.sub_specialty ?? '').toLowerCase().includes(term),
  );
}

/** A single choice over the user's referring physicians, loaded when the picker appears. */
export function PhysicianPicker({ value, onChange, disabled, id }: PhysicianPickerProps) {
  const [physicians, setPhysicians] = useState<PhysicianListItem[]>([]);
  const [loading, setLoading] = useState(true);
  const [query, setQuery] = useState('');

  useEffect(() => {
    let live = true;
    physicianService
      .getAllPhysicians()
      .then((list) => live && setPhysicians(list))
      .catch((error: unknown) => console.error('Failed to fetch physicians:', error))
      .finally(() => live && setLoading(false));
    return () => {
      live = false;
    };
  }, []);

  const selected = physicians.find((physician) => physician.id === value) ?? null;
  const options = useMemo(
    () =>
      filterPhysicians(physicians, query).map((physician) => ({
        key: physician.id,
        label: physician.name,
        detail: physician.sub_specialty || undefined,
      })),
    [physicians, query],
  );

  const selectedLabel = selected
    ? selected.sub_specialty
      ? `${selected.name} · ${selected.sub_specialty}`
      : selected.name
    : value !== null && loading
      ? 'Loading...'
      : null;

  return (
    <SearchableSelect
      id={id}
      selectedKey={value}
      selectedLabel={selectedLabel}
      placeholder="Select a referring physician..."
      searchPlaceholder="Search by name or specialty..."
      query={query}
      onQuery={setQuery}
      options={options}
      loading={loading}
      loadingText="Loading..."
      noMatchText="No physicians match your search"
      noneText="No physicians available"
      onPick={onChange}
      disabled={disabled}
      clearLabel="Clear referring physician"
    />
  );
}
