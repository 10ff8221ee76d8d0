import { describe, expect, it } from 'vitest';
import { apiClient } from '../../core/api';
import { createAccount, useAccount } from './support';

describe('contract test set-up', () => {
  it('a new account reaches the backend as a signed-in user with its role', async () => {
    const account = await createAccount('qc_reviewer');
    await useAccount(account);
    const profile = await apiClient.get<Record<string, unknown>>('/api/v2/auth/me');
    expect(profile).toMatchObject({ email: account.email, role: 'qc_reviewer' });
  });
});
