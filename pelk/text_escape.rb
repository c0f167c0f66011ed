# Character-by-character replacement for the pages and property lists the
# developer tools write: each character found in the table is replaced.
module TextEscape
  def self.escape(text, table)
    out = ""
    text.to_s.each_char { |c| out << (table[c] || c) }
    out
  end
end
