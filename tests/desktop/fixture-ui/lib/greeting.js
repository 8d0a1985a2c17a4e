export function greeting() {
  return 'module loaded';
}
