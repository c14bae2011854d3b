// A page served by `wrenfeather-host serve` that imports the client and the bridge from
// /_wrenfeather/, type-checked with the tsconfig.json web/README.md shows (its "paths" point at
// this repository's web/ folder). Never run.
import { WrenfeatherClient, type WrenfeatherCall } from '/_wrenfeather/wrenfeather-client.js';
import { scenario } from '/_wrenfeather/wrenfeather-bridge.js';

export async function served(embed: HTMLEmbedElement): Promise<WrenfeatherCall> {
  const client = new WrenfeatherClient(embed);
  client.addEventListener('statechange', (event) => console.log(event.detail.previous, event.detail.state));
  await scenario(embed, { do: 'plugDevice', kind: 'videoinput', deviceId: 'usb#cam' });
  return client.synced;
}
