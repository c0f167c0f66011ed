// The development pages in headless Chromium, the way a developer uses them.
//   node web_pages.js PORT EDITED_FILE
// Prints one line per check; exits 1 at the first that fails.
const puppeteer = require("puppeteer-core");
const http = require("http");
const fs = require("fs");

const port = Number(process.argv[2]);
const editedFile = process.argv[3];
const base = `http://localhost:${port}`;

function check(condition, text) {
  if (!condition) throw new Error(`FAILED: ${text}`);
  console.log(`ok: ${text}`);
}

async function waitForText(page, selector, predicate, what) {
  try {
    await page.waitForFunction(
      (sel, src) => {
        const el = document.querySelector(sel);
        return el && new Function("t", `return (${src})(t)`)(el.textContent);
      },
      { timeout: 10000 }, selector, predicate.toString());
  } catch (e) {
    const text = await page.$eval(selector, (el) => el.textContent).catch(() => "(missing)");
    throw new Error(`FAILED: ${what}: ${JSON.stringify(text)}`);
  }
}

(async () => {
  // A page on another site (another port is another origin) that posts to the log route.
  const foreign = http.createServer((req, res) => {
    res.writeHead(200, { "Content-Type": "text/html" });
    res.end(`<script>fetch("http://localhost:${port}/pelk/log/", { method: "POST", mode: "no-cors",
      headers: { "Content-Type": "text/plain" }, body: "posted from another site" })
      .then(() => { document.title = "sent"; }, () => { document.title = "sent"; });</script>`);
  });
  // A port the kernel picks as it binds: one picked earlier may be taken by then.
  await new Promise((resolve, reject) => {
    foreign.once("error", reject);
    foreign.listen(0, "127.0.0.1", resolve);
  });
  const foreignPort = foreign.address().port;

  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--host-resolver-rules=MAP rebind.test 127.0.0.1"],
  });
  try {
    const page = await browser.newPage();

    // The console evaluates, and shows markup as text.
    await page.goto(`${base}/pelk/eval/`);
    await page.$eval("#code", (el) => { el.value = "6*7"; });
    await page.click("#submit");
    await waitForText(page, "#result", (t) => t === "42", "6*7 in the console");
    check(true, "the console evaluates 6*7 to 42");
    await page.$eval("#code", (el) => { el.value = "'<b>bold</b>'"; });
    await page.click("#submit");
    await waitForText(page, "#result", (t) => t === "<b>bold</b>", "markup in the console");
    check((await page.$$("#result b")).length === 0, "the console shows <b> as text");

    // The five control-panel buttons each get an answer.
    await page.goto(`${base}/pelk/control_panel/`);
    const buttons = await page.$$("button");
    check(buttons.length === 5, "the control panel has five buttons");
    for (let i = 0; i < buttons.length; i++) {
      const label = await buttons[i].evaluate((b) => b.textContent);
      await buttons[i].click();
      await page.waitForFunction((n) => document.querySelectorAll(".status")[n].textContent !== "", { timeout: 10000 }, i);
      const status = await page.evaluate((n) => document.querySelectorAll(".status")[n].textContent, i);
      console.log(`button ${label}: ${status.trim()}`);
      check(status === "successful" || status.includes("is not available in this build"), `${label} answers`);
    }

    // The editor: injected markup stays text; Update writes the file.
    await page.goto(`${base}/pelk/code/edit/?file=app/main.rb`);
    const pwned = await page.evaluate(() => window.__pwned);
    check(pwned === undefined, "an injected </textarea><script> does not run");
    const original = await page.$eval("#code", (el) => el.value);
    check(original.includes("</textarea><script>window.__pwned = 1</script>"), "the editor shows the injected text as text");
    await page.$eval("#code", (el) => { el.value += "# edited in the browser\n"; });
    await page.click("#update");
    await waitForText(page, "#status", (t) => t === "update successful", "the editor's Update");
    check(fs.readFileSync(editedFile, "utf8").endsWith("# edited in the browser\n"), "Update wrote the file");

    // A rebinding name for 127.0.0.1 is refused.
    const rebind = await page.goto(`http://rebind.test:${port}/pelk/eval/`);
    check(rebind.status() === 403, `a rebinding Host is refused (${rebind.status()})`);

    // A page on another origin posts to the log: the server refuses it (the shell checks the log line).
    await page.goto(`http://127.0.0.1:${foreignPort}/`);
    await page.waitForFunction(() => document.title === "sent", { timeout: 10000 });
    check(true, "the foreign page posted");
  } finally {
    await browser.close();
    foreign.close();
  }
})().catch((e) => {
  console.log(e.message);
  process.exit(1);
});
