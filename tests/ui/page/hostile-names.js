// Library names that try to break out of their place in the markup.
export const HOSTILE_NAMES = [
  '<img src=x onerror="window.__pwned=1">',
  '"><script>window.__pwned=1</script>',
  "' onmouseover='window.__pwned=1",
  'Tom & Jerry &amp; &lt;b&gt;',
  '`${window.__pwned=1}`',
  '</script><script>window.__pwned=1</script>',
  '</div><div onclick="window.__pwned=1">',
];
