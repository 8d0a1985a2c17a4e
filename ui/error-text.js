// The text of a failure for an alert: the bridge rejects with the native
// message itself, but a failure inside the page arrives as an Error.
export function errorText(error) {
  if (typeof error === 'string') {
    return error;
  }
  if (error instanceof Error) {
    return error.message;
  }
  return String(error);
}
