/** The pipeline's question for a template, when it could not pick one with enough confidence. */
import { useEffect, useRef, useState } from 'react';
import { Sparkles } from 'lucide-react';
import type { TemplateListItem } from '../../../core/records/types';
import { Button } from '../../../core/ui';
import type { InterruptTemplate } from '../../../services/report';
import { loadSelectableTemplates, matchPercent, searchTemplates } from './templateList';
import './panel.css';

export interface TemplateSelectionCardProps {
  filteredTemplates: InterruptTemplate[];
  studyName: string;
  message: string;
  /** 0 to 1. */
  selectorConfidence: number;
  selectorReasoning?: string;
  /** A template id; -1 asks for a template built for this study, 0 for a blank report (both with an empty name). */
  onChoose(templateId: number, templateName: string): void;
  onCancel(): void;
  loadTemplates?: () => Promise<TemplateListItem[]>;
}

/** The choice that asks the pipeline to build a template for the study. */
export const BUILD_WITH_AI = -1;
/** The choice that opens a blank report. */
export const OPEN_BLANK = 0;

function useAllTemplates(load: () => Promise<TemplateListItem[]>) {
  const [state, setState] = useState<{ loading: boolean; templates: TemplateListItem[] }>({ loading: true, templates: [] });
  // The list is loaded once per card, whatever loader function a parent passes on later drawings.
  const loadRef = useRef(load);
  useEffect(() => {
    let current = true;
    loadRef.current().then(
      (templates) => {
        if (current) setState({ loading: false, templates });
      },
      (error: unknown) => {
        console.error('Failed to load templates:', error);
        if (current) setState({ loading: false, templates: [] });
      },
    );
    return () => {
      current = false;
    };
  }, []);
  return state;
}

function TemplateRow({ name, detail, onClick }: { name: string; detail?: string | null; onClick(): void }) {
  return (
    <li>
      <button type="button" className="qf-template-row" onClick={onClick}>
        <span className="truncate font-medium text-fg">{name}</span>
        {detail ? <span className="shrink-0 text-caption text-muted">{detail}</span> : null}
      </button>
    </li>
  );
}

export function TemplateSelectionCard({
  filteredTemplates,
  studyName,
  message,
  selectorConfidence,
  onChoose,
  onCancel,
  loadTemplates = loadSelectableTemplates,
}: TemplateSelectionCardProps) {
  const [search, setSearch] = useState('');
  const { loading, templates } = useAllTemplates(loadTemplates);
  const searching = search.trim() !== '';
  const found = searching ? searchTemplates(templates, search) : [];
  const text = message.trim() !== '' ? message : `No exact match found in your library for this study type (${studyName}).`;

  let manual;
  if (searching) {
    manual =
      found.length === 0 ? (
        <p className="qf-empty">No templates found</p>
      ) : (
        <ul className="qf-template-list">
          {found.map((item) => (
            <TemplateRow key={item.id} name={item.name} detail={item.modality} onClick={() => onChoose(item.id, item.name)} />
          ))}
        </ul>
      );
  } else if (loading) {
    manual = <p className="qf-empty">Loading...</p>;
  } else if (templates.length === 0) {
    manual = <p className="qf-empty">No templates available</p>;
  } else {
    manual = (
      <ul className="qf-template-list">
        {templates.map((item) => (
          <TemplateRow key={item.id} name={item.name} detail={item.modality} onClick={() => onChoose(item.id, item.name)} />
        ))}
      </ul>
    );
  }

  return (
    <section className="qf-card qf-card-wide" aria-labelledby="qf-template-title">
      <h2 id="qf-template-title" className="qf-card-title">
        Template Selection Required
      </h2>
      <p className="qf-card-text">{text}</p>
      <div className="qf-template-columns">
        <div className="qf-template-column" role="group" aria-label="SUGGESTED TEMPLATES">
          <h3 className="qf-column-title">SUGGESTED TEMPLATES</h3>
          {filteredTemplates.length === 0 ? (
            <p className="qf-empty">No suggested templates available</p>
          ) : (
            <ul className="qf-template-list">
              {filteredTemplates.map((template, index) => (
                <TemplateRow
                  key={template.id}
                  name={template.name}
                  detail={`${matchPercent(selectorConfidence, index)}% MATCH`}
                  onClick={() => onChoose(template.id, template.name)}
                />
              ))}
            </ul>
          )}
        </div>
        <div className="qf-template-column" role="group" aria-label="MANUAL SELECTION">
          <h3 className="qf-column-title">MANUAL SELECTION</h3>
          <input
            className="qf-input mb-2"
            type="search"
            value={search}
            placeholder="Search all templates..."
            aria-label="Search all templates"
            onChange={(event) => setSearch(event.target.value)}
          />
          {manual}
        </div>
        <div className="qf-template-column" role="group" aria-label="Build with AI">
          <h3 className="qf-column-title">Build with AI</h3>
          <p className="qf-card-text">Let the Quorix generate a custom report structure based on the study indication and prior findings.</p>
          <Button size="sm" className="mt-3" onClick={() => onChoose(BUILD_WITH_AI, '')}>
            <Sparkles size={14} aria-hidden="true" />
            Generate Template
          </Button>
        </div>
      </div>
      <footer className="qf-card-footer">
        <Button variant="ghost" size="sm" onClick={onCancel}>
          Cancel
        </Button>
        <Button variant="secondary" size="sm" onClick={() => onChoose(OPEN_BLANK, '')}>
          Skip and Open Blank
        </Button>
      </footer>
    </section>
  );
}
