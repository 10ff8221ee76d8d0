import type { ApiClient } from '../../core/api';

/** The verb operations of the backend client that the services call (a test passes its own client). */
export type BackendClient = Pick<ApiClient, 'get' | 'post' | 'put' | 'patch' | 'delete' | 'postForm'>;
