import { afterEach, describe, expect, it } from 'vitest';
import {
  JOURNEY_STORAGE_KEY,
  defaultRecord,
  nextScreen,
  parseJourney,
  readJourney,
  removeJourney,
  writeJourney,
} from './journeyRecord';

describe('the journey record', () => {
  afterEach(() => localStorage.clear());

  it.each([
    ['nothing stored', null],
    ['text that is not JSON', '{"ctx":'],
    ['a JSON list', '[1,2]'],
    ['a JSON number', '42'],
  ])('reads %s as the defaults on the first screen', (_, raw) => {
    expect(parseJourney(raw)).toEqual(defaultRecord());
    expect(defaultRecord()).toMatchObject({
      screen: 'id',
      ctx: { name: '', spec: '', minutes: 15, region: 'EU', prefs: { impression: 'standard', normals: 'standard', advice: 'standard' } },
    });
  });

  it('lays the stored answers over the defaults, prefs field by field', () => {
    const record = parseJourney(JSON.stringify({ screen: 'payoff', ctx: { name: 'Ana', minutes: 7, prefs: { advice: 'omit' } } }));
    expect(record.screen).toBe('payoff');
    expect(record.ctx).toMatchObject({ name: 'Ana', minutes: 7, region: 'EU', spec: '' });
    expect(record.ctx.prefs).toEqual({ impression: 'standard', normals: 'standard', advice: 'omit' });
  });

  it('starts at the first screen when the stored screen is unknown', () => {
    expect(parseJourney(JSON.stringify({ screen: 'elsewhere', ctx: { name: 'Ana' } }))).toMatchObject({ screen: 'id', ctx: { name: 'Ana' } });
  });

  it('is written to and read back from its storage key, and removed', () => {
    const record = { ...defaultRecord(), screen: 'claim' as const };
    record.ctx.maxRange = '20-30';
    writeJourney(record);
    expect(JSON.parse(localStorage.getItem(JOURNEY_STORAGE_KEY)!)).toEqual(record);
    expect(readJourney()).toEqual(record);
    removeJourney();
    expect(localStorage.getItem(JOURNEY_STORAGE_KEY)).toBeNull();
    expect(readJourney().screen).toBe('id');
  });

  it('moves forward through the seven screens and stays on the last', () => {
    const order = ['id'];
    for (let i = 0; i < 7; i++) order.push(nextScreen(order[order.length - 1] as never));
    expect(order).toEqual(['id', 'challenge', 'sandbox', 'payoff', 'claim', 'templates', 'launch', 'launch']);
  });
});
