/** The tagged JSON form of a page value (not yet a string). Throws a TypeError for what cannot be sent. */
export function encodeValue(value: any): any;
/** The page value of a tagged JSON form (already parsed). Throws a TypeError when malformed. */
export function decodeValue(json: any): any;
export const MAX_DEPTH: 64;
