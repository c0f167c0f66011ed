# XML and JSON texts and files become plain Ruby values; anything malformed
# gives nil and nothing else.
class XmlTest < HvTest
  def misc
    FFI::Misc.new
  end

  def el(name, children, attributes = nil)
    h = { type: :element, name: name, children: children }
    h[:attributes] = attributes if attributes
    h
  end

  def text(data)
    { type: :content, data: data }
  end

  def test_tree_of_a_small_document
    expected = el(nil, [el('a', [text('hi'), el('b', [])], { 'x' => '1' })])
    tree = misc.parse_xml("<a x=\"1\">hi<b/></a>", true)
    assert_equal expected, tree
    assert_equal [:type, :name, :children, :attributes], tree[:children][0].keys
  end

  def test_edge_table
    [
      ['<a x="">', nil],
      ['<a x=""></a>', el(nil, [el('a', [])])],
      ['<a>', nil],
      ['', nil],
      ['<a></b>', nil],
      ['<a></a><b></b>', nil],
      ["<a>1 &lt; 2 &amp;&#65;&#x42;</a>", el(nil, [el('a', [text('1 < 2 &AB')])])],
      ['<a>x<!-- c -->y<![CDATA[<z>]]></a>', el(nil, [el('a', [text('xy<z>')])])],
      ['<a>&nope;</a>', nil],
      ["<a>\0</a>", nil],
      ['<a><?go  ?><?run fast?></a>', el(nil, [el('a', [{ type: :pi, name: 'run', data: 'fast' }])])],
      ['<a y="1" z="2" />', el(nil, [el('a', [], { 'y' => '1', 'z' => '2' })])],
      ['<r><a/>', nil],
      ['<a>t</a', nil],
      # Each predefined entity once, a reference never read twice, and character references at Unicode's ends.
      ['<a>&lt;&gt;&amp;&apos;&quot;</a>', el(nil, [el('a', [text("<>&'\"")])])],
      ['<a>&amp;lt;</a>', el(nil, [el('a', [text('&lt;')])])],
      ['<a v="&lt;&amp;&quot;"/>', el(nil, [el('a', [], { 'v' => '<&"' })])],
      ['<a>&#x10FFFF;</a>', el(nil, [el('a', [text("\u{10FFFF}")])])],
      ['<a>&#x110000;</a>', nil],
      ['<a>&#xD800;</a>', nil],
      ['<a>&#0;</a>', nil],
      ['<a>&lt</a>', nil],
      ['<a>&AMP;</a>', nil],
      ['<a>&;</a>', nil],
      ['<a v="&nope;"/>', nil]
    ].each do |xml, expected|
      assert_equal expected, misc.parse_xml(xml, true), xml.inspect
    end
  end

  def test_strip_flag_keeps_or_drops_white_space
    xml = "<a>\n  <b> x </b>\n</a>"
    assert_equal el(nil, [el('a', [el('b', [text('x')])])]), misc.parse_xml(xml, true)
    assert_equal el(nil, [el('a', [text("\n  "), el('b', [text(' x ')]), text("\n")])]), misc.parse_xml(xml, false)
  end

  def test_entities_are_never_expanded
    bomb = "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\">" +
           (1..9).map { |i| "<!ENTITY #{(97 + i).chr} \"#{"&#{(96 + i).chr};" * 10}\">" }.join +
           "]><l>&j;</l>"
    assert_nil misc.parse_xml(bomb, true)
    assert_nil misc.parse_xml('<!DOCTYPE a [<!ENTITY e SYSTEM "file:///etc/passwd">]><a>&e;</a>', true)
    assert_nil misc.parse_xml('<!DOCTYPE a [<!ENTITY e "x">]><a v="&e;"/>', true)
    assert_equal el(nil, [el('a', [text('plain')])]), misc.parse_xml('<!DOCTYPE a [<!ENTITY e "x">]><a>plain</a>', true)
  end

  def test_only_written_attributes_count
    xml = '<!DOCTYPE a [<!ATTLIST a d CDATA "dflt">]><a w="1"/>'
    assert_equal el(nil, [el('a', [], { 'w' => '1' })]), misc.parse_xml(xml, true)
  end

  def test_nesting_limit
    assert_nil misc.parse_xml('<a>' * 9000 + '</a>' * 9000, true)
    deep = '<a>' * 2000 + '</a>' * 2000
    assert misc.parse_xml(deep, true).is_a?(Hash)
  end

  def test_files_through_the_virtual_file_system
    FFI::File.new.write('data/t.xml', '<doc><i>1</i></doc>')
    assert_equal el(nil, [el('doc', [el('i', [text('1')])])]), misc.parse_xml_file('data/t.xml', true)
    assert_nil misc.parse_xml_file('data/missing.xml', true)
  end
end

class JsonTest < HvTest
  def misc
    FFI::Misc.new
  end

  def test_edge_table
    [
      ['[1, 2.5, "x", null, {"k": true}]', [1, 2.5, 'x', nil, { 'k' => true }]],
      ['1e3', 1000],
      ['{"a":1,"a":2}', { 'a' => 2 }],
      ['{"a":1,"b":2,"a":3}', { 'a' => 3, 'b' => 2 }],
      ['nope', nil],
      ['', nil],
      ['[1,]', nil],
      ['[01]', nil],
      ['[1.]', nil],
      ['[2.e3]', nil],
      ['[-]', nil],
      ['[1] trailing', [1]],
      ['9007199254740993', 9007199254740993],
      ['-9223372036854775808', -9223372036854775808],
      ['9223372036854775807', 9223372036854775807],
      ['9223372036854775808', 9223372036854775808.0],
      ['1.0', 1],
      ['-0', 0],
      ['1.5e300', 1.5e300],
      ['"\u00e9\ud83d\ude00"', "\u00e9\u{1F600}"],
      ['"a\\u0000b"', "a\0b"],
      ['{"k\\u0000":"\\u0000"}', { "k\0" => "\0" }],
      ['[false, true, [], {}]', [false, true, [], {}]],
      ['9223372036854775808.0', 9223372036854775808.0],
      ['-9223372036854775808.0', -9223372036854775808],
      ['-9223372036854775809', -9223372036854775808.0],
      # A trailing value the tree leaves out: the numbers are read from the tree alone.
      ['[9223372036854775808.0] 1', [9223372036854775808.0]],
      ['[-9223372036854775808.0, 2.5] 1', [-9223372036854775808, 2.5]],
      ['[1e400] 1', [Float::INFINITY]]
    ].each do |json, expected|
      assert_equal expected, misc.parse_json(json), json.inspect
    end
  end

  # Equal values of the two classes compare equal, so the class is checked on its own.
  def test_whole_numbers_are_integers_only_inside_64_bits
    [
      ['9223372036854775807', Integer], ['9223372036854775808', Float], ['9223372036854775808.0', Float],
      ['-9223372036854775808.0', Integer], ['-9223372036854775809', Float], ['2.0', Integer], ['2.5', Float],
      ['[9223372036854775808.0] 1', Float], ['[-9223372036854775808.0] 1', Integer], ['[4.0] 1', Integer]
    ].each do |json, klass|
      value = misc.parse_json(json)
      value = value[0] if value.is_a?(Array)
      assert_equal klass, value.class, json
    end
  end

  def test_integers_past_two_to_the_53rd_are_exact_in_document_order
    value = misc.parse_json('{"b":[9007199254740993,"1",{"n":-9007199254740995}],"a":12345678901234567}')
    assert_equal({ 'b' => [9007199254740993, '1', { 'n' => -9007199254740995 }], 'a' => 12345678901234567 }, value)
  end

  def test_large_documents_keep_every_element
    json = '[' + (1..20000).map { |i| "{\"i\":#{i},\"s\":\"#{i}\"}" }.join(',') + ']'
    value = misc.parse_json(json)
    assert_equal 20000, value.length
    assert_equal({ 'i' => 20000, 's' => '20000' }, value.last)
  end

  def test_files_through_the_virtual_file_system
    FFI::File.new.write('data/t.json', '{"x":[1,2]}')
    assert_equal({ 'x' => [1, 2] }, misc.parse_json_file('data/t.json'))
    assert_nil misc.parse_json_file('data/missing.json')
  end
end
