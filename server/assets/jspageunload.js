/*
 * Runs as the page is left. The session outlives its page, so that a reload finds it again:
 * nothing is handed back here. The server wraps the text in a script element.
 */
