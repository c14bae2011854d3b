// A page that uses the client the way the README shows, type-checked with `tsc --noEmit
// --strict` against the shipped declarations (web/test/types/tsconfig.json). Never run.
import {
  WrenfeatherCallError, WrenfeatherClient, WrenfeatherError, WrenfeatherTimeoutError, type DeviceKind,
  type DeviceState, type WrenfeatherCall, type WrenfeatherCallState, type WrenfeatherDevice,
} from '../../wrenfeather-client.js';
import { bridgeOf } from '../../wrenfeather-bridge.js';

export async function page(embed: HTMLEmbedElement): Promise<void> {
  using client = new WrenfeatherClient(embed, { timeout: 3000 });
  await client.ready;

  client.addEventListener('remoteVideoDrawn', (event) => {
    const uid: number | null = event.detail.uid;
    console.log(uid === null ? 'nobody' : `user ${uid}`);
  });
  client.addEventListener('userOffline', (event) => {
    const reason: number = event.detail.reason;
    console.log(event.detail.uid, reason);
  });
  client.addEventListener('devicechange', (event) => {
    const kind: DeviceKind | null = event.detail.kind;
    const state: DeviceState = event.detail.state;
    const cameras: WrenfeatherDevice[] = event.detail.devices?.videoinput ?? [];
    console.log(kind, state, cameras.length);
  });
  client.addEventListener('statechange', (event) => {
    const state: WrenfeatherCallState = event.detail.state;
    const users: number = event.detail.call.participants.size;
    console.log(event.detail.previous, state, users);
  });
  client.addEventListener('failed', (event) => console.error(event.detail.operation, event.detail.description));
  try {
    const { channel, uid }: { channel: string; uid: number } = await client.joined();
    console.log(channel, uid);
  } catch (error) {
    if (error instanceof WrenfeatherCallError) console.error(error.operation, error.status, error.description);
  }
  const call: WrenfeatherCall = await client.synced;
  const drawn: number | null = call.drawnUser;
  const muted: boolean | null | undefined = call.participants.get(drawn ?? 0)?.audioMuted;
  console.log(client.call.state, muted);
  client.addEventListener('error', (event) => console.error(event.detail.code, event.detail.message));

  const controller = new AbortController();
  try {
    const id: string | null = await client.getCurrentVideoDevice({ signal: controller.signal });
    const volume: number | null = await client.getPlaybackDeviceVolume({ timeout: 0 });
    const accepted: boolean = await client.setPlaybackDeviceVolume(volume ?? 0.5);
    console.log(id, accepted);
  } catch (error) {
    if (error instanceof WrenfeatherTimeoutError) console.log(error.timeout);
    else if (error instanceof WrenfeatherError && error.name === 'AbortError') console.log('aborted');
    else throw error;
  }

  const state = bridgeOf(embed);
  if (state && state.state === 'refused') console.log(state.refusal);
}
