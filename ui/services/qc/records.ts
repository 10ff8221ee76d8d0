/**
 * Reading the QC answers of the backend. A field the screens depend on that is missing or of the
 * wrong type is refused with a `NetworkError`; optional fields read as null when absent.
 */
import {
  expectFlag,
  expectInteger,
  expectList,
  expectObject,
  expectText,
  invalidResponse,
  isObject,
  optionalText,
  type JsonObject,
} from '../shared/responses';
import type {
  QcChangeAnalysis,
  QcEditResult,
  QcHistoryItem,
  QcHistoryPage,
  QcParseResult,
  QcSection,
  QcStats,
} from './types';

const textList = (value: unknown): string[] => (Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string') : []);

export function readParseResult(value: unknown): QcParseResult {
  const record = expectObject(value, 'parse result');
  const sections = expectList(record, 'sections', 'parse result').map((entry) => {
    const section = expectObject(entry, 'parsed section');
    const name = expectText(section, 'name', 'parsed section');
    return typeof section.body === 'string' ? { name, body: section.body } : { name };
  });
  return { sections };
}

/** A change analysis; `null` when it lacks the type or the path. */
export function readChangeAnalysis(data: JsonObject): QcChangeAnalysis | null {
  if (typeof data.change_type !== 'string' || typeof data.execution_path !== 'string') return null;
  const analysis: QcChangeAnalysis = {
    change_type: data.change_type,
    execution_path: data.execution_path,
    affected_sections: textList(data.affected_sections),
  };
  if (typeof data.reasoning === 'string') analysis.reasoning = data.reasoning;
  return analysis;
}

function readSection(value: unknown): QcSection {
  const record = expectObject(value, 'edited section');
  return {
    name: expectText(record, 'name', 'edited section'),
    body: typeof record.body === 'string' ? record.body : '',
    changed: record.changed === true,
  };
}

/** The result of an edit run. Throws a `NetworkError` naming what is missing. */
export function readEditResult(value: unknown): QcEditResult {
  const record = expectObject(value, 'edit result');
  const extras = isObject(record.extras) ? record.extras : {};
  const result: QcEditResult = {
    request_id: expectText(record, 'request_id', 'edit result'),
    sections: expectList(record, 'sections', 'edit result').map(readSection),
    extras: {
      change_type: optionalText(extras, 'change_type', 'edit result extras'),
      execution_path: optionalText(extras, 'execution_path', 'edit result extras'),
      reason: optionalText(extras, 'reason', 'edit result extras'),
    },
    critic_passed: record.critic_passed === true,
    critic_issues: textList(record.critic_issues),
    escalated_to_full: record.escalated_to_full === true,
  };
  if (Array.isArray(record.diagnosis_tags)) result.diagnosis_tags = textList(record.diagnosis_tags);
  else if (record.diagnosis_tags === null) result.diagnosis_tags = null;
  return result;
}

export function readSavedId(value: unknown): { id: string } {
  const record = expectObject(value, 'saved review');
  const id = record.id;
  // Review ids are UUID text; a number is accepted as its text so an older server still works.
  if (typeof id === 'number' && Number.isInteger(id)) return { id: String(id) };
  return { id: expectText(record, 'id', 'saved review') };
}

const optionalNumber = (record: JsonObject, key: string): number | null =>
  typeof record[key] === 'number' && Number.isFinite(record[key]) ? (record[key] as number) : null;

function readHistoryItem(value: unknown): QcHistoryItem {
  const record = expectObject(value, 'history item');
  const patient = isObject(record.patient_info) ? record.patient_info : {};
  const id = typeof record.id === 'number' ? String(record.id) : expectText(record, 'id', 'history item');
  return {
    id,
    created_at: expectText(record, 'created_at', 'history item'),
    patient_info: {
      age: optionalNumber(patient, 'age'),
      gender: typeof patient.gender === 'string' ? patient.gender : null,
      modality: typeof patient.modality === 'string' ? patient.modality : null,
      study_name: typeof patient.study_name === 'string' ? patient.study_name : null,
    },
    change_type: optionalText(record, 'change_type', 'history item'),
    execution_path: optionalText(record, 'execution_path', 'history item'),
    critic_passed: expectFlag(record, 'critic_passed', 'history item'),
    rejected_count: typeof record.rejected_count === 'number' ? record.rejected_count : 0,
  };
}

export function readHistoryPage(value: unknown): QcHistoryPage {
  const record = expectObject(value, 'history page');
  return {
    items: expectList(record, 'items', 'history page').map(readHistoryItem),
    total: expectInteger(record, 'total', 'history page'),
  };
}

export function readStats(value: unknown): QcStats {
  const record = expectObject(value, 'QC statistics');
  const byType = expectObject(record.by_change_type ?? {}, 'QC statistics change types');
  const by_change_type: Record<string, number> = {};
  for (const [type, count] of Object.entries(byType)) {
    if (typeof count !== 'number' || !Number.isFinite(count) || count < 0) {
      throw invalidResponse(`QC statistics count of "${type}" is not a number`);
    }
    by_change_type[type] = count;
  }
  return {
    total: expectInteger(record, 'total', 'QC statistics'),
    this_week: expectInteger(record, 'this_week', 'QC statistics'),
    passed: expectInteger(record, 'passed', 'QC statistics'),
    by_change_type,
  };
}
