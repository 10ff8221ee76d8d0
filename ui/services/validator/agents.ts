/** The checking agents by name, with the title and colour each view gives them. */

export type FlagColor = 'red' | 'orange' | 'yellow';

export interface AgentStyle {
  title: string;
  color: FlagColor;
}

/** Never shown in either view. */
export const EXPECTATION_AGENT = 'expectation_agent';

/** Names of older backends: they have a title and a colour but give no findings. */
export const LEGACY_AGENTS: ReadonlySet<string> = new Set([
  'clinical_query_generation',
  'clinical_query_validation',
  'differential_diagnosis',
  'obvious_findings',
  'missed_descriptor',
]);

/** Agents whose main-window findings come before all others. */
export const FIRST_AGENTS: ReadonlySet<string> = new Set([
  'clinical_query_generation',
  'clinical_query_validation',
  'clash_agent',
  'critical_agent',
]);

const MAIN_STYLES: Record<string, AgentStyle> = {
  action_plan: { title: 'Recommended Action', color: 'yellow' },
  clinical_query_generation: { title: 'Clinical Query', color: 'red' },
  clinical_query_validation: { title: 'Clinical Query Validation', color: 'red' },
  differential_diagnosis: { title: 'Differential Diagnosis', color: 'yellow' },
  obvious_findings: { title: 'Obvious Findings', color: 'yellow' },
  obvious_agent: { title: 'Obvious Findings', color: 'orange' },
  standard_agent: { title: 'Standards Compliance', color: 'yellow' },
  missed_descriptor: { title: 'Missing Descriptor', color: 'yellow' },
  missing_desc_agent: { title: 'Missing Descriptor', color: 'yellow' },
  comparison_agent: { title: 'Comparison Issue', color: 'yellow' },
  clash_agent: { title: 'Clash Detection', color: 'red' },
  expectation_agent: { title: 'Expectation Validation', color: 'yellow' },
};

const FLAG_STYLES: Record<string, AgentStyle> = {
  clash_agent: { title: 'Clash Detection', color: 'red' },
  critical_agent: { title: 'Critical Pathology', color: 'red' },
  clinical_query_generation: { title: 'Clinical Query', color: 'red' },
  clinical_query_validation: { title: 'Clinical Query Validation', color: 'red' },
  comparison_agent: { title: 'Comparison Issue', color: 'orange' },
  missing_desc_agent: { title: 'Missing Descriptor', color: 'orange' },
  missed_descriptor: { title: 'Missing Descriptor', color: 'orange' },
  standard_agent: { title: 'Standards Compliance', color: 'yellow' },
  obvious_agent: { title: 'Obvious Findings', color: 'yellow' },
  obvious_findings: { title: 'Obvious Findings', color: 'yellow' },
  differential_diagnosis: { title: 'Differential Diagnosis', color: 'yellow' },
  action_plan: { title: 'Recommended Action', color: 'yellow' },
  expectation_agent: { title: 'Expectation Validation', color: 'yellow' },
};

const OTHER: AgentStyle = { title: 'Validation', color: 'red' };

function lookup(table: Record<string, AgentStyle>, agentName: string): AgentStyle {
  return Object.prototype.hasOwnProperty.call(table, agentName) ? table[agentName] : OTHER;
}

/** Title and colour of an agent in the main window's validation panel. */
export function mainAgentStyle(agentName: string): AgentStyle {
  return lookup(MAIN_STYLES, agentName);
}

/** Title and colour of an agent's flags in the floating panel. */
export function flagAgentStyle(agentName: string): AgentStyle {
  return lookup(FLAG_STYLES, agentName);
}

const SEVERITY: Record<FlagColor, number> = { red: 3, orange: 2, yellow: 1 };

/** The most severe of the colours (red over orange over yellow); yellow for none. */
export function mostSevereColor(colors: Iterable<FlagColor>): FlagColor {
  let worst: FlagColor = 'yellow';
  for (const color of colors) if (SEVERITY[color] > SEVERITY[worst]) worst = color;
  return worst;
}
