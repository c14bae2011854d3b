// A page that uses the client the way the README shows, type-checked with `tsc --noEmit
// --strict` against the shipped declarations (web/test/types/tsconfig.json). Never run.
import {
  WrenfeatherClient, WrenfeatherError, WrenfeatherTimeoutError, type WrenfeatherDevice,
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
  client.addEventListener('devicechange', async (event) => {
    const kind: 'audio' | 'video' = event.detail.kind;
    const cameras: WrenfeatherDevice[] = (await client.getAllDevices()).filter((d) => d.kind === 'videoinput');
    console.log(kind, cameras.length);
  });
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
