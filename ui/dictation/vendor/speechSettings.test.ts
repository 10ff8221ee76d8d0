import { afterEach, describe, expect, it } from 'vitest';
import { buildSettings, setSettings, settings } from '../../core/settings';
import { buildSpeechEngineConfig, serverForRegion, vendorAccountSettings } from './speechSettings';

const original = settings();

afterEach(() => setSettings(original));

describe('speech engine config', () => {
  it.each([
    ['US', 'US'],
    ['us', 'US'],
    [' Us ', 'US'],
    ['IN', 'IN'],
    ['', 'IN'],
    ['local', 'IN'],
    ['EU', 'IN'],
  ])('region %j selects %s', (region, server) => {
    expect(serverForRegion(region)).toBe(server);
  });

  it('tags the session with the user and takes the account from the build settings', () => {
    setSettings({ ...buildSettings({}), speechRegion: 'us', speechAccount: '' });
    const account = vendorAccountSettings({ VITE_QF_SPEECH_ACCESS_KEY: '0123456789abcdef0123456789abcdef', VITE_QF_SPEECH_SOURCE_APP: 'Flow' });
    expect(buildSpeechEngineConfig('user-9', account)).toEqual({
      server: 'US',
      accountCode: '6d1f3a9e-42b7-4c85-9e0a-7b3c5d2f8a14',
      accessKey: '0123456789abcdef0123456789abcdef',
      userTag: 'user-9',
      sourceApp: 'Flow',
      lmId: '210117342',
    });
  });

  it('prefers the deployment account code and socket address', () => {
    setSettings({ ...buildSettings({}), speechAccount: 'aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee', speechUrl: 'ws://127.0.0.1:18720/v2/speechapi' });
    const account = vendorAccountSettings({});
    expect(account.accountCode).toBe('aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee');
    expect(account.speechUrl).toBe('ws://127.0.0.1:18720/v2/speechapi');
  });
});
