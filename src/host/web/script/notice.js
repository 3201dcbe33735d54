// What the page could not do as asked, said on the page and in the console:
// one line each in a list that stays until it is dismissed.
define("notice", [], () => {
  const notice = document.getElementById("notice");
  const list = document.getElementById("notice-list");
  document.getElementById("notice-close").addEventListener("click", () => {
    notice.hidden = true;
    list.replaceChildren();
  });
  function tell(text) {
    console.warn("Ondelis: " + text);
    const item = document.createElement("li");
    item.textContent = text;
    list.append(item);
    notice.hidden = false;
  }
  return {
    tell,
    // An address parameter left out, and why.
    ignore(name, value, why) {
      tell("The address parameter " + name + "=" + value + " is ignored: " + why + ".");
    },
  };
});
