/**
 * The vendor account settings of this build and the `SpeechEngineConfig` built from them. The
 * account code, access key and language-model id are build settings whose local defaults are the
 * development stack's made-up demo credentials; real builds supply their own. None of them is
 * ever logged or shown.
 */
import { settings } from '../../core/settings';
import type { SpeechEngineConfig, SpeechServer } from './types';

type Env = Record<string, string | boolean | undefined>;

// The development stack's demo account (made up; it opens no real vendor account).
const DEMO_ACCOUNT_CODE = '6d1f3a9e-42b7-4c85-9e0a-7b3c5d2f8a14';
const DEMO_ACCESS_KEY = 'c47e09b2d85a4f13a6e8b0d9f2c71e35';
const DEMO_LM_ID = '210117342';
const DEFAULT_SOURCE_APP = 'QuorixFlow';

export interface VendorAccountSettings {
  region: string;
  accountCode: string;
  accessKey: string;
  lmId: string;
  sourceApp: string;
  /** The socket address without a query: the regional host's "/v2/speechapi". */
  speechUrl: string;
}

function text(env: Env, name: string): string {
  const value = env[name];
  return typeof value === 'string' ? value.trim() : '';
}

/**
 * Reads the account settings. The page's deployment settings give the socket address and the
 * region (and may give the account code as `speechAccount`); the rest are `VITE_QF_SPEECH_*`.
 */
export function vendorAccountSettings(env: Env = import.meta.env as Env): VendorAccountSettings {
  const deployment = settings();
  return {
    region: deployment.speechRegion,
    accountCode: deployment.speechAccount || text(env, 'VITE_QF_SPEECH_ACCOUNT_CODE') || DEMO_ACCOUNT_CODE,
    accessKey: text(env, 'VITE_QF_SPEECH_ACCESS_KEY') || DEMO_ACCESS_KEY,
    lmId: text(env, 'VITE_QF_SPEECH_LM_ID') || DEMO_LM_ID,
    sourceApp: text(env, 'VITE_QF_SPEECH_SOURCE_APP') || DEFAULT_SOURCE_APP,
    speechUrl: deployment.speechUrl,
  };
}

/** "US" when the region reads "US" in any letter case; otherwise, and when empty, "IN". */
export function serverForRegion(region: string): SpeechServer {
  return region.trim().toUpperCase() === 'US' ? 'US' : 'IN';
}

export function buildSpeechEngineConfig(userId: string, account: VendorAccountSettings = vendorAccountSettings()): SpeechEngineConfig {
  return {
    server: serverForRegion(account.region),
    accountCode: account.accountCode,
    accessKey: account.accessKey,
    userTag: userId,
    sourceApp: account.sourceApp,
    lmId: account.lmId,
  };
}
